#pragma once
// Byte-order marks and the conversions between the encodings JSON files arrive in
// and the UTF-8 text used inside the program.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::platform {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

struct BomInfo {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t length = 0;   // 0 when the bytes start with no byte-order mark
};

// The byte-order mark at the start of the bytes, if any (UTF-8, UTF-16 LE/BE).
BomInfo detectBom(std::string_view bytes);

// Guesses UTF-16 without a mark from zero bytes in the first (up to 4096) bytes:
// zeros at odd offsets mean LE, at even offsets BE. Returns Utf8 when neither.
TextEncoding guessUtf16WithoutBom(std::string_view bytes);

// Length of the longest prefix of `bytes` that is valid UTF-8 (no overlongs, no
// surrogates, nothing above U+10FFFF).
std::size_t validUtf8Prefix(std::string_view bytes);
inline bool isValidUtf8(std::string_view bytes) { return validUtf8Prefix(bytes) == bytes.size(); }

std::string windows1252ToUtf8(std::string_view bytes);
// Unpaired surrogates become U+FFFD; an odd trailing byte is ignored.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string utf8ToUtf16(std::string_view text, bool bigEndian);

// Text without a mark, line by line: a line that is valid UTF-8 stays as it is,
// any other line is read as Windows-1252 (files written on Windows).
std::string decodeUtf8OrWindows1252(std::string_view bytes);

// Whole-file decoding: by byte-order mark, else UTF-16 by its zero bytes, else
// decodeUtf8OrWindows1252. The result never holds a byte-order mark.
std::string decodeText(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace tarnwick::platform
