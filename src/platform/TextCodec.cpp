/*
 * Decodes text bytes into UTF-8. decodeText chooses the path: a byte order mark wins, then a guess
 * from zero-byte positions picks UTF-16, and anything else goes through decodeUtf8OrWindows1252.
 * That function keeps valid UTF-8 and reads any other line as Windows-1252. validUtf8Prefix is the
 * shared strictness check, and utf8ToUtf16 covers the opposite direction.
 */
#include "platform/TextCodec.h"

#include <array>

namespace tarnwick::platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five undefined ones map to the C1 controls
// of the same value so that no byte is lost.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// Encodes one code point in 1 to 4 bytes. U+00E9 gives 0xC3 0xA9: 0xC0 | (0xE9 >> 6) and 0x80 |
// (0xE9 & 0x3F).
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

BomInfo detectBom(std::string_view b)
{
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        return {TextEncoding::Utf8, 3};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE")
        return {TextEncoding::Utf16LE, 2};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF")
        return {TextEncoding::Utf16BE, 2};
    return {};
}

TextEncoding guessUtf16WithoutBom(std::string_view b)
{
    // Looks at most at the first 4096 bytes, rounded down to an even count so the bytes pair into
    // units.
    const std::size_t n = std::min<std::size_t>(b.size(), 4096) & ~std::size_t{1};
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] == '\0')
            ++((i % 2) ? oddZeros : evenZeros);
    }
    // ASCII in little-endian UTF-16 puts its zero bytes at odd offsets. "A\0B\0" gives oddZeros 2
    // and evenZeros 0, so the result is LE. A clear two-to-one majority is needed; anything else
    // is taken as UTF-8.
    if (oddZeros > 0 && oddZeros > evenZeros * 2)
        return TextEncoding::Utf16LE;
    if (evenZeros > 0 && evenZeros > oddZeros * 2)
        return TextEncoding::Utf16BE;
    return TextEncoding::Utf8;
}

// Returns the length of the longest valid UTF-8 prefix, which is the size only when all of it is
// valid.
std::size_t validUtf8Prefix(std::string_view b)
{
    std::size_t i = 0;
    const std::size_t n = b.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return i;
        // A sequence cut off by the end of the input counts as invalid.
        if (i + len > n)
            return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(b[i + k]);
            if ((cc & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A sequence longer than its value needs is rejected. C0 80 decodes to 0 with len 2, so it
        // is overlong. Values past U+10FFFF and surrogate halves are rejected too.
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return n;
}

std::string windows1252ToUtf8(std::string_view b)
{
    std::string out;
    out.reserve(b.size() + b.size() / 4);
    for (const char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string utf16ToUtf8(std::string_view b, bool bigEndian)
{
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t i) -> char16_t {
        // lo and hi swap places according to byte order.
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        return static_cast<char16_t>((hi << 8) | lo);
    };
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const char16_t u = unit(i);
        // A high surrogate followed by a low one forms one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            const char16_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // An unpaired surrogate becomes U+FFFD. A final odd byte is never read, because the loop
        // needs two bytes.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

std::string utf8ToUtf16(std::string_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // Checks only the sequence starting at i. A result of 0 there means it is invalid, so one
        // byte becomes U+FFFD and decoding resumes after it.
        const std::size_t valid = validUtf8Prefix(text.substr(i, 4));
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        std::size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if (valid == 0) { cp = 0xFFFD; len = 1; }
        else {
            len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Code points above the BMP split into a surrogate pair. 0x1F600 - 0x10000 = 0xF600 gives
        // D800 + 0x3D and DC00 + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string decodeUtf8OrWindows1252(std::string_view b)
{
    // Fast path: valid input is returned unchanged.
    if (isValidUtf8(b))
        return std::string(b);
    std::string out;
    out.reserve(b.size() + b.size() / 8);
    std::size_t start = 0;
    while (start < b.size()) {
        // Decides line by line, newline included, so a file mixing encodings keeps its UTF-8 lines
        // intact.
        std::size_t end = b.find('\n', start);
        end = (end == std::string_view::npos) ? b.size() : end + 1;
        const std::string_view line = b.substr(start, end - start);
        if (isValidUtf8(line))
            out.append(line);
        else
            out += windows1252ToUtf8(line);
        start = end;
    }
    return out;
}

std::string decodeText(std::string_view b)
{
    const BomInfo bom = detectBom(b);
    // A byte order mark decides the encoding and is not copied into the result.
    if (bom.length > 0) {
        const std::string_view body = b.substr(bom.length);
        if (bom.encoding == TextEncoding::Utf8)
            return decodeUtf8OrWindows1252(body);
        return utf16ToUtf8(body, bom.encoding == TextEncoding::Utf16BE);
    }
    // Without a byte order mark, UTF-16 is used only when the zero bytes clearly point to it.
    switch (guessUtf16WithoutBom(b)) {
    case TextEncoding::Utf16LE: return utf16ToUtf8(b, false);
    case TextEncoding::Utf16BE: return utf16ToUtf8(b, true);
    default: return decodeUtf8OrWindows1252(b);
    }
}

} // namespace tarnwick::platform
