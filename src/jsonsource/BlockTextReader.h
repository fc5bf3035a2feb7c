#pragma once
// Reads a text file of any size line by line, a block at a time, so memory
// stays at about one block however large the file is. Lines break at CR, LF or
// CR LF; a line longer than a block is still handed out whole. Lines are cut
// in the file's own bytes and decoded one by one, so a multi-byte character is
// never split, and one bad byte makes only its own line fall back to
// Windows-1252. A line longer than a limit (TJsonLimits::MaxRecordBytes unless
// set) is refused rather than gathered whole.
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A line longer than the reader's limit: "Line <n> of file "<path>" is longer than <limit>".
class TLineTooLongError : public Exception {
public:
    using Exception::Exception;
};

class TBlockTextReader {
public:
    // Small enough to stay in the processor's cache between the read and the
    // line search that follows it: a 4 MiB block cost a tenth more time per file.
    static constexpr std::size_t BlockSize = 262144;

    TBlockTextReader();
    ~TBlockTextReader();
    TBlockTextReader(const TBlockTextReader&) = delete;
    TBlockTextReader& operator=(const TBlockTextReader&) = delete;

    // Opens the file (closing any previous one), reads its byte-order mark,
    // selects "Auto Detect" and positions at byte 0.
    // Throws Exception("Cannot open file \"<path>\"").
    void OpenFile(const std::string& path);
    // "Auto Detect" or empty: by byte-order mark, else UTF-16 by its zero bytes,
    // else 8-bit text. Any other name as in TextFile.h. Rewinds.
    void SetEncoding(const std::string& name);
    // False: lines of 8-bit text are handed out as their bytes, unchecked and
    // undecoded, for passes that look only at ASCII characters (counting objects).
    void SetDecodeLines(bool decode) { DecodeLines = decode; }
    // Reading starts at this byte offset (a byte-order mark there is skipped). Rewinds.
    void SetStartPosition(std::int64_t offset);
    // Back to the start position with no line buffered and LineNo 0.
    void Rewind();
    // A further line exists.
    bool HasMoreLines();
    // Makes the next line current (empty when none is left) and counts it in
    // LineNo; returns false when no line was left. Throws TLineTooLongError for
    // a line longer than the limit.
    bool ReadLine();
    void SetMaxLineBytes(std::size_t bytes) { MaxLineBytes = bytes; }
    // The line read last; valid until the next ReadLine, HasMoreLines, Rewind or
    // CloseFile. A NUL follows it (in place of its line break), so that it can
    // be parsed where it lies.
    std::string_view CurrentLine() const { return Current; }
    // Narrows the current line to `length` bytes from `from` (a line trimmed for
    // parsing), ending them with a NUL in the reader's own storage; the bytes
    // after them are no longer part of the line.
    std::string_view NarrowCurrentLine(std::size_t from, std::size_t length);
    // Lines read since OpenFile or Rewind.
    int LineNo() const { return Lines; }
    void CloseFile();

    const std::string& FileName() const { return Path; }
    const std::string& EncodingName() const { return Encoding; }
    const std::string& BOM() const { return Bom; }
    std::int64_t FileSize() const { return Size; }

private:
    enum class TDecoding { Text8, Utf16LE, Utf16BE };

    bool Fill();   // reads the next block after the unread bytes; false at the end of the file
    bool FindLineEnd(std::size_t& lineEnd, std::size_t& next);
    void DecodeLine(std::size_t begin, std::size_t end);
    void CheckLineLength(std::size_t bytes) const;

    std::string Path;
    std::string Encoding;
    std::string Bom;
    int Fd = -1;
    std::int64_t Size = 0;
    std::int64_t StartOffset = 0;
    std::int64_t FileRead = 0;   // file offset of the next read
    TDecoding Decoding = TDecoding::Text8;

    std::vector<char> Buf;     // raw bytes; [Pos, Filled) not yet handed out; one more byte for a NUL after the last line
    std::size_t Pos = 0;
    std::size_t Filled = 0;
    std::size_t ValidEnd = 0;  // [Pos, ValidEnd) is known to be valid UTF-8
    std::size_t ScanFrom = 0;  // [Pos, ScanFrom) holds no line break (long lines are not searched again)
    bool AtEof = true;
    bool DecodeLines = true;
    std::size_t MaxLineBytes;

    std::string LineBuf;       // decoded text of the current line when it is not a view into Buf
    std::string_view Current;
    int Lines = 0;
};

} // namespace tarnwick
