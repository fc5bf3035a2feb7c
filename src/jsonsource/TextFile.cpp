/*
 * Reads text files for the JSON source: whole files, a head or tail of at most a MiB each,
 * encoding detection by byte-order mark or by UTF-16 zero bytes, and file facts such as size,
 * stamp and name parts. Raw bytes come in through open, pread and read, are decoded by the
 * platform codec, then split at CR, LF or CR LF and joined again with CR LF, so callers see one
 * line-end style. ValidUtf8Length and FindLineBreak scan with SSE2 when the build has it, and
 * otherwise with word and byte loops. Functions that must fail for an unreadable file throw
 * Exception, while the inner byte reads just return fewer bytes.
 */
#include "jsonsource/TextFile.h"

#include "jsonsource/BlockTextReader.h"
#include "jsonsource/StringUtils.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tarnwick {
namespace {

// Up to `count` bytes from `offset`; empty when the file cannot be read.
std::string ReadBytesAt(const std::string& path, std::int64_t offset, std::size_t count)
{
    // The buffer is sized up front and then shrunk to what a single pread gave: a short file gives
    // fewer bytes, and a read error gives none.
    std::string bytes(count, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = ::pread(fd, bytes.data(), count, offset);
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// Splits at CR, LF or CR LF; a final line break gives no empty last line.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        // A CR directly followed by LF is one break, and a lone CR or LF is one too, so
        // "a\r\nb\n\nc" gives a, b, an empty line and c.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is kept; when the text ends with a break, start equals size and no
    // empty line is added.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Every line from index `from` on is followed by CR LF, so the result ends with CR LF unless no
// lines are joined.
std::string JoinLines(const std::vector<std::string_view>& lines, std::size_t from = 0)
{
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) {
        text += lines[i];
        text += "\r\n";
    }
    return text;
}

// Samples and first lines come from at most this much of the file's head, so a
// file of one huge line is never read whole for them.
constexpr std::size_t HeadSize = 1048576;

// The decoded text of the file's first `count` bytes; a character cut at the end is dropped.
std::string ReadHeadText(const std::string& path, std::size_t count)
{
    GetFileSize(path);   // throws for a file that cannot be read
    std::string head = ReadBytesAt(path, 0, count);
    // Only a full read can have cut a character at its end; a shorter file was read whole.
    if (head.size() == count) {
        const std::string encoding = DetectEncodingName(path);
        if (encoding == EncodingUnicode || encoding == EncodingUnicodeBigEndian) {
            // UTF-16 code units are two bytes long, so an odd length is cut to the even length
            // below it.
            head.resize(head.size() & ~std::size_t{1});
        } else {
            const std::size_t valid = ValidUtf8Length(head);
            // Trims only when the invalid part starts in the last three bytes, which is all a cut
            // four-byte character can leave; invalid bytes earlier in the head stay for the
            // decoder.
            if (valid + 4 > head.size())
                head.resize(valid);
        }
    }
    return platform::decodeText(head);
}

// The first `count` characters (code points) of UTF-8 text.
std::string_view FirstChars(std::string_view text, std::size_t count)
{
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        // Counts lead bytes (bytes not of the form 10xxxxxx) and stops on the lead of character
        // count+1; for "añb" and a count of 2 it stops at index 3 and gives "añ".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return text.substr(0, i);
}

} // namespace

// Returns the index of the first character that does not validate, or the size when all of the
// text is valid.
std::size_t ValidUtf8Length(std::string_view text)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
#ifdef __SSE2__
        // Sixty-four bytes a step while all are ASCII; then sixteen, whose mask
        // tells where the first other byte is, so no byte loop has to find it.
        const auto load = [data](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
        // Any byte with its top bit set makes movemask nonzero, so OR-ing four loads tests 64
        // bytes at once.
        while (i + 64 <= size &&
               !_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)))))
            i += 64;
        while (i + 16 <= size) {
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(load(i)));
            if (mask) {
                // The ctz of the mask is the offset of the first non-ASCII byte, so the word loop
                // and the byte loop below stop at once.
                i += static_cast<std::size_t>(__builtin_ctz(mask));
                break;
            }
            i += 16;
        }
#endif
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            // A byte with its top bit set anywhere in the eight ends the word step, and the byte
            // loop then finds which byte it is.
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
            ++i;
        // Every remaining byte was ASCII.
        if (i == size)
            break;
        const auto lead = static_cast<unsigned char>(data[i]);
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (static_cast<unsigned char>(data[i + 1]) & 0xC0) == 0x80) {
            i += 2;   // the common two-byte character (Latin letters with accents), checked here
            continue;
        }
        // One window of at most four bytes always holds the whole character at i.
        const std::size_t valid = platform::validUtf8Prefix(std::string_view(data + i, std::min<std::size_t>(4, size - i)));
        // No valid character starts at i, so the valid prefix ends there.
        if (valid == 0)
            return i;
        i += valid;
    }
    return size;
}

const char* FindLineBreak(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // Sixty-four bytes a step with one test while no break is among them; the
    // step that holds one finds it from the four masks it already has.
    const auto breaks = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    };
    const auto mask = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
    while (end - p >= 64) {
        const __m128i a = breaks(p), b = breaks(p + 16), c = breaks(p + 32), d = breaks(p + 48);
        // The bits of the four masks are placed at 0, 16, 32 and 48, so the ctz of their union is
        // the offset of the first break among the 64 bytes.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))
            return p + __builtin_ctzll(mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48);
        p += 64;
    }
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    // Handles a tail shorter than 16 bytes, or every byte when SSE2 is absent.
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Only a regular file is read, and the size from fstat sizes the buffer.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bytes.resize(ok ? static_cast<std::size_t>(info.st_size) : 0);
    std::size_t done = 0;
    bool failed = false;
    while (ok && done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read cut short by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        if (got <= 0)
            break;   // an error, or a file that shrank while being read
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Keeps only the bytes actually read, on failure as well.
    bytes.resize(done);
    return ok && !failed;
}

std::string ReadBOM(const std::string& path)
{
    // Three bytes cover the longest mark; detectBom gives the mark's length, and the substring
    // keeps just that many bytes.
    const std::string head = ReadBytesAt(path, 0, 3);
    return head.substr(0, platform::detectBom(head).length);
}

std::string EncodingNameFromBOM(std::string_view bom)
{
    if (bom == "\xEF\xBB\xBF")
        return std::string(EncodingUtf8);
    if (bom == "\xFF\xFE")
        return std::string(EncodingUnicode);
    if (bom == "\xFE\xFF")
        return std::string(EncodingUnicodeBigEndian);
    return std::string(EncodingAnsi);
}

std::string GuessUnicodeEncoding(const std::string& path)
{
    // Only the first 4096 bytes are examined; a file shorter than four bytes is taken as UTF-8.
    const std::string head = ReadBytesAt(path, 0, 4096);
    if (head.size() >= 4) {
        switch (platform::guessUtf16WithoutBom(head)) {
        case platform::TextEncoding::Utf16LE: return std::string(EncodingUnicode);
        case platform::TextEncoding::Utf16BE: return std::string(EncodingUnicodeBigEndian);
        default: break;
        }
    }
    return std::string(EncodingUtf8);
}

std::string DetectEncodingName(const std::string& path)
{
    const std::string bom = ReadBOM(path);
    return bom.empty() ? GuessUnicodeEncoding(path) : EncodingNameFromBOM(bom);
}

std::int64_t GetFileSize(const std::string& path)
{
    struct stat info {};
    // Directories and other files that are not regular fail just as missing ones do.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Exception("Cannot open file \"" + path + "\"");
    return info.st_size;
}

TFileStamp GetFileStamp(const std::string& path)
{
    struct stat info {};
    // A missing file gives the default stamp, with ModifiedNs 0 and Size -1.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // Seconds and nanoseconds combine into one count; for example, 5 s and 250 ns give 5000000250.
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, info.st_size};
}

std::string RemoveFileExt(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "a.b/c" stays whole, while "d/f.tar.gz"
    // gives "d/f.tar".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

std::string ExtractFileNameOnly(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return RemoveFileExt(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string ReadTextFile(const std::string& path)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        throw Exception("Cannot open file \"" + path + "\"");
    const std::string text = platform::decodeText(bytes);
    // Splitting and joining again turn every CR, LF or CR LF into CR LF and add one at the end.
    return JoinLines(SplitLines(text));
}

std::string ReadFirstLine(const std::string& path)
{
    TBlockTextReader reader;
    reader.OpenFile(path);
    reader.ReadLine();
    return std::string(reader.CurrentLine());
}

std::string ReadFirstLines(const std::string& path, int n)
{
    const std::string text = ReadHeadText(path, HeadSize);
    const std::vector<std::string_view> lines = SplitLines(text);
    std::string first;
    // A negative n reads as zero lines.
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(std::max(n, 0)); ++i) {
        first += TrimRight(lines[i]);
        first += "\r\n";
    }
    return first;
}

std::string ReadLastLines(const std::string& path, int n)
{
    constexpr std::int64_t TailSize = 1048576;
    const std::int64_t size = GetFileSize(path);
    const std::string encoding = DetectEncodingName(path);
    const bool utf16 = encoding == EncodingUnicode || encoding == EncodingUnicodeBigEndian;
    // Reads at most the last MiB: a 3 MiB file starts at 2 MiB, and a 1048577-byte file starts at
    // offset 1, which is moved to 0 for UTF-16.
    std::int64_t offset = std::max<std::int64_t>(0, size - TailSize);
    offset -= utf16 ? offset % 2 : 0;   // stay on a code unit boundary
    std::string bytes = ReadBytesAt(path, offset, static_cast<std::size_t>(size - offset));
    // A mark can only be at the file's start, so it is removed only when the read begins at offset
    // 0.
    if (offset == 0)
        bytes.erase(0, platform::detectBom(bytes).length);
    std::string text;
    if (utf16) {
        text = platform::utf16ToUtf8(bytes, encoding == EncodingUnicodeBigEndian);
    } else {
        // 8-bit text is cut at its first NUL byte; find gives npos when there is none, and min
        // then keeps all of it.
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        text = platform::decodeUtf8OrWindows1252(bytes);
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    // For 5 lines and n = 2, joining starts at index 3; with n lines or fewer, the decoded text is
    // returned as it is, with its own line ends.
    if (lines.size() > static_cast<std::size_t>(n))
        return JoinLines(lines, lines.size() - static_cast<std::size_t>(n));
    return text;
}

std::string GetFileSample(const std::string& path, int lineCount)
{
    static const std::string Ellipsis = "\r\n\r\n...\r\n\r\n\r\n";
    // When lineCount is 2 or less and the file has at least 100001 bytes, the sample is the first
    // 100000 characters of the head text followed by the ellipsis, rather than whole lines.
    if (lineCount <= 2 && GetFileSize(path) >= 100001)
        return std::string(FirstChars(JoinLines(SplitLines(ReadHeadText(path, HeadSize))), 100000)) + Ellipsis;
    // With more than 100 lines, the sample is the first 80 and the last 20 lines around the
    // ellipsis.
    if (lineCount > 100)
        return ReadFirstLines(path, 80) + Ellipsis + ReadLastLines(path, 20);
    return ReadFirstLines(path, 100);
}

} // namespace tarnwick
