#include "jsonsource/BlockTextReader.h"

#include "jsonsource/JsonLimits.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

TBlockTextReader::TBlockTextReader() : MaxLineBytes(TJsonLimits::MaxRecordBytes) {}

TBlockTextReader::~TBlockTextReader() { CloseFile(); }

void TBlockTextReader::OpenFile(const std::string& path)
{
    CloseFile();
    Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (Fd < 0 || ::fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        CloseFile();
        throw Exception("Cannot open file \"" + path + "\"");
    }
    Path = path;
    Size = info.st_size;
    StartOffset = 0;
    char head[3] = {0, 0, 0};
    const ssize_t got = ::pread(Fd, head, sizeof head, 0);
    Bom.assign(head, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    Bom.resize(platform::detectBom(Bom).length);
    SetEncoding(std::string(EncodingAutoDetect));
}

void TBlockTextReader::SetEncoding(const std::string& name)
{
    if (name.empty() || name == EncodingAutoDetect) {
        Encoding = EncodingNameFromBOM(Bom);
        if (Encoding == EncodingAnsi) {
            const std::string guess = GuessUnicodeEncoding(Path);
            if (guess != EncodingUtf8)
                Encoding = guess;
        }
    } else {
        Encoding = name;
    }
    TLog::Global().Debug("BlockTextReader EncodingName " + Encoding);
    Decoding = Encoding == EncodingUnicode ? TDecoding::Utf16LE
             : Encoding == EncodingUnicodeBigEndian ? TDecoding::Utf16BE
             : TDecoding::Text8;
    Rewind();
}

void TBlockTextReader::SetStartPosition(std::int64_t offset)
{
    StartOffset = offset;
    Rewind();
}

void TBlockTextReader::Rewind()
{
    Pos = Filled = ValidEnd = ScanFrom = 0;
    AtEof = Fd < 0;
    Current = {};
    Lines = 0;
    if (Fd < 0)
        return;
    // A byte-order mark that belongs to the decoding in use is not text.
    const platform::BomInfo bom = platform::detectBom(Bom);
    const bool bomMatches = bom.length > 0 &&
        ((bom.encoding == platform::TextEncoding::Utf8 && Decoding == TDecoding::Text8) ||
         (bom.encoding == platform::TextEncoding::Utf16LE && Decoding == TDecoding::Utf16LE) ||
         (bom.encoding == platform::TextEncoding::Utf16BE && Decoding == TDecoding::Utf16BE));
    const std::int64_t start = (StartOffset == 0 && bomMatches) ? static_cast<std::int64_t>(bom.length) : StartOffset;
    FileRead = start;
    if (::lseek(Fd, start, SEEK_SET) < 0)
        throw Exception("Cannot read file \"" + Path + "\"");
}

bool TBlockTextReader::Fill()
{
    if (AtEof)
        return false;
    // The current line may be a view into the buffer that is about to move.
    if (!Current.empty() && Current.data() >= Buf.data() && Current.data() < Buf.data() + Buf.size()) {
        LineBuf.assign(Current);
        Current = LineBuf;
    }
    if (Pos > 0) {
        std::memmove(Buf.data(), Buf.data() + Pos, Filled - Pos);
        Filled -= Pos;
        ValidEnd -= Pos;
        ScanFrom -= Pos;
        Pos = 0;
    }
    // A small file gets a small buffer (one more byte than is left shows the end
    // of the file), and a byte beyond what is read for the NUL after a last line.
    const std::size_t want = static_cast<std::size_t>(
        std::clamp<std::int64_t>(Size - FileRead + 1, 1, static_cast<std::int64_t>(BlockSize)));
    if (Buf.size() < Filled + want + 1)
        Buf.resize(Filled + want + 1);
    ssize_t got;
    do {
        got = ::read(Fd, Buf.data() + Filled, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw Exception("Cannot read file \"" + Path + "\"");
    if (got == 0) {
        AtEof = true;
        return false;
    }
    Filled += static_cast<std::size_t>(got);
    FileRead += got;
    return true;
}

// Finds the end of the line starting at Pos, reading further blocks as needed.
// False when no byte is left.
bool TBlockTextReader::FindLineEnd(std::size_t& lineEnd, std::size_t& next)
{
    const std::size_t unit = Decoding == TDecoding::Text8 ? 1 : 2;
    for (;;) {
        const char* data = Buf.data();
        std::size_t i = std::max(ScanFrom, Pos);
        if (i >= Filled) {
            i = Filled;   // nothing buffered (the buffer may not even exist yet)
        } else if (unit == 1) {
            i = static_cast<std::size_t>(FindLineBreak(data + i, data + Filled) - data);
        } else {
            const bool be = Decoding == TDecoding::Utf16BE;
            for (; i + 1 < Filled; i += 2) {
                const char lo = data[i + (be ? 1 : 0)], hi = data[i + (be ? 0 : 1)];
                if (hi == 0 && (lo == '\n' || lo == '\r'))
                    break;
            }
            if (i + 1 >= Filled)
                i = Filled;
        }
        if (i < Filled) {
            const bool be = Decoding == TDecoding::Utf16BE;
            auto isChar = [&](std::size_t at, char c) { return data[at + (be ? 1 : 0)] == c; };   // low byte of a unit
            const bool isCr = isChar(i, '\r');
            if (isCr && i + unit >= Filled && !AtEof) {   // a CR LF may be split between blocks
                ScanFrom = i;
                Fill();
                continue;
            }
            CheckLineLength(i - Pos);
            lineEnd = i;
            next = i + unit;
            if (isCr && next + unit <= Filled && isChar(next, '\n') && (unit == 1 || data[next + (be ? 0 : 1)] == 0))
                next += unit;
            ScanFrom = next;
            return true;
        }
        ScanFrom = Filled - (Filled - Pos) % unit;
        CheckLineLength(Filled - Pos);
        if (Fill())
            continue;
        if (Pos >= Filled)
            return false;
        lineEnd = next = Filled;   // a last line without line break
        ScanFrom = Filled;
        return true;
    }
}

void TBlockTextReader::CheckLineLength(std::size_t bytes) const
{
    if (bytes > MaxLineBytes)
        throw TLineTooLongError("Line " + std::to_string(Lines) + " of file \"" + Path + "\" is longer than " +
                                LimitText(MaxLineBytes));
}

// Makes [begin, end) of Buf the current line, decoded where it must be. The
// byte at `end` (its line break, or the spare byte after the last line) has been
// passed over and becomes the NUL after the line.
void TBlockTextReader::DecodeLine(std::size_t begin, std::size_t end)
{
    Buf[end] = '\0';
    const std::string_view raw(Buf.data() + begin, end - begin);
    if (Decoding != TDecoding::Text8) {
        LineBuf = platform::utf16ToUtf8(raw, Decoding == TDecoding::Utf16BE);
        Current = LineBuf;
        return;
    }
    if (!DecodeLines) {
        Current = raw;
        return;
    }
    if (end > ValidEnd) {
        const std::size_t from = std::max(ValidEnd, begin);
        ValidEnd = from + ValidUtf8Length(std::string_view(Buf.data() + from, Filled - from));
    }
    if (end <= ValidEnd) {
        Current = raw;
    } else {
        LineBuf = platform::windows1252ToUtf8(raw);
        Current = LineBuf;
    }
}

std::string_view TBlockTextReader::NarrowCurrentLine(std::size_t from, std::size_t length)
{
    // The line lies in Buf or LineBuf, both the reader's own.
    const bool inBuf = Current.data() >= Buf.data() && Current.data() < Buf.data() + Buf.size();
    char* line = inBuf ? Buf.data() + (Current.data() - Buf.data()) : LineBuf.data() + (Current.data() - LineBuf.data());
    line[from + length] = '\0';
    Current = std::string_view(line + from, length);
    return Current;
}

bool TBlockTextReader::HasMoreLines()
{
    if (Pos < Filled)
        return true;
    Fill();
    return Pos < Filled;
}

bool TBlockTextReader::ReadLine()
{
    ++Lines;
    std::size_t lineEnd = 0, next = 0;
    if (!FindLineEnd(lineEnd, next)) {
        Current = {};
        return false;
    }
    DecodeLine(Pos, lineEnd);
    Pos = next;
    ValidEnd = std::max(ValidEnd, Pos);
    return true;
}

void TBlockTextReader::CloseFile()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    // Fresh objects, not "= {}": that assigns an empty list and keeps the capacity
    // a long line gave them (the process-wide detector keeps its reader).
    Buf = std::vector<char>();
    LineBuf = std::string();
    Current = {};
    Pos = Filled = ValidEnd = ScanFrom = 0;
    AtEof = true;
}

} // namespace tarnwick
