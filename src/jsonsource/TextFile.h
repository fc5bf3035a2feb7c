#pragma once
// Encoding names, file facts and whole-file reads for the JSON source side.
//
// Encoding names used between these utilities and TBlockTextReader:
//   "UTF-8", "Ansi"          8-bit text: UTF-8 where it is valid, else Windows-1252, line by line
//   "Unicode"                UTF-16 little endian
//   "Unicode Big Endian"     UTF-16 big endian
//   "Auto Detect" or empty   by byte-order mark, else UTF-16 by its zero bytes, else 8-bit text
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view EncodingUtf8 = "UTF-8";
inline constexpr std::string_view EncodingUnicode = "Unicode";
inline constexpr std::string_view EncodingUnicodeBigEndian = "Unicode Big Endian";
inline constexpr std::string_view EncodingAnsi = "Ansi";
inline constexpr std::string_view EncodingAutoDetect = "Auto Detect";

// The byte-order mark at the start of the file (EF BB BF, FF FE or FE FF), or empty.
std::string ReadBOM(const std::string& path);
// "UTF-8", "Unicode", "Unicode Big Endian", or "Ansi" for any other mark (also none).
std::string EncodingNameFromBOM(std::string_view bom);
// Without a mark: "Unicode" / "Unicode Big Endian" when the first bytes show the
// zero bytes of UTF-16 text, else "UTF-8" (also for files shorter than 4 bytes).
std::string GuessUnicodeEncoding(const std::string& path);
// By mark when there is one, else GuessUnicodeEncoding. Never "Ansi".
std::string DetectEncodingName(const std::string& path);

// Length of the longest prefix that is valid UTF-8 (plain ASCII is skipped eight bytes at a time).
std::size_t ValidUtf8Length(std::string_view text);

// The first CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end);

// Reads the whole file into `bytes`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Size in bytes; throws Exception("Cannot open file \"<path>\"") when the file cannot be read.
std::int64_t GetFileSize(const std::string& path);

// What identifies one version of a file for the per-file caches: its modification
// time to the nanosecond and its size (a rewrite within the same second still
// changes the stamp in all but the rarest cases). Zero for a missing file.
struct TFileStamp {
    std::int64_t ModifiedNs = 0;
    std::int64_t Size = -1;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp GetFileStamp(const std::string& path);

// The name without its trailing extension (from the last "." of the name on);
// a name without extension is returned unchanged.
std::string RemoveFileExt(const std::string& name);
// The file name without folder and without its trailing extension.
std::string ExtractFileNameOnly(const std::string& path);

// The whole file decoded (byte-order mark, else UTF-16 by its zero bytes, else
// UTF-8 with Windows-1252 for lines that are not UTF-8), its lines joined by
// "\r\n" with a final "\r\n". Throws like GetFileSize.
std::string ReadTextFile(const std::string& path);
// The first line, in automatic encoding.
std::string ReadFirstLine(const std::string& path);
// Up to n lines of the file's first MiB, each trimmed on the right and followed by "\r\n".
std::string ReadFirstLines(const std::string& path, int n);
// The last n lines of the file's last MiB, each followed by "\r\n", or that whole
// text when it has n lines or fewer.
std::string ReadLastLines(const std::string& path, int n);
// Head (and, for long files, tail) of the file for the debug log and file view;
// reads no more than a MiB at either end.
std::string GetFileSample(const std::string& path, int lineCount);

} // namespace tarnwick
