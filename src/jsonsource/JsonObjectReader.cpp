#include "jsonsource/JsonObjectReader.h"

#include "jsonsource/JsonFormatDetector.h"
#include "jsonsource/JsonLimits.h"
#include "jsonsource/LineCounter.h"
#include "jsonsource/StringUtils.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tarnwick {
namespace {

// A line of only "," and "]" between two objects of a multi-line file.
bool IsSeparatorLine(std::string_view trimmed) { return trimmed.find_first_not_of(",] \t") == std::string_view::npos; }

bool IsSkippedLine(std::string_view trimmed)
{
    return trimmed.empty() || ((trimmed[0] == '#' || trimmed[0] == '/') && IsCommentLine(trimmed));
}

using TObjectText = TLineJsonObjectReader::TObjectText;

// Next object of a one-object-per-line file: the next line that is neither blank
// nor a comment, trimmed, without the "," of a "}," ending. The text stays in the
// line reader's buffer (no copy); the line is narrowed to it.
bool NextLineObject(TBlockTextReader& reader, TObjectText* text, int& lineNo)
{
    while (reader.ReadLine()) {
        const std::string_view whole = reader.CurrentLine();
        std::string_view line = Trim(whole);
        if (IsSkippedLine(line))
            continue;
        if (line.size() >= 2 && line.back() == ',' && line[line.size() - 2] == '}')
            line.remove_suffix(1);   // the "," of a "}," ending
        if (text)
            text->View = reader.NarrowCurrentLine(static_cast<std::size_t>(line.data() - whole.data()), line.size());
        lineNo = reader.LineNo();
        return true;
    }
    return false;
}

// Follows brackets outside strings and comments over the lines of one object,
// so that an object ends at the line that closes it, however it is indented.
class TObjectEndScanner {
public:
    // The offset just past the bracket that closes the object, or npos.
    std::size_t Feed(std::string_view line)
    {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (InBlockComment) {
                if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
                    InBlockComment = false;
                    ++i;
                }
            } else if (InString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    InString = false;
            } else if (c == '"') {
                InString = true;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
                break;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
                InBlockComment = true;
                ++i;
            } else if (c == '{' || c == '[') {
                ++Depth;
            } else if ((c == '}' || c == ']') && --Depth <= 0) {
                return i + 1;
            }
        }
        InString = false;   // a string never spans lines
        return std::string_view::npos;
    }

private:
    int Depth = 0;
    bool InString = false;
    bool InBlockComment = false;
};

// Next object of a multi-line file: from its first line (blank, comment and
// separator lines before it are skipped) to the line whose bracket closes it;
// a line that does not start with "{" there is an object of one line.
// Lines are kept right-trimmed and joined by "\r\n"; a "," after the closing
// bracket is dropped, any other text after it is kept (and fails to parse). An
// object left open at the end of the file keeps all its lines.
bool NextMultiLineObject(TBlockTextReader& reader, TObjectText* object, int& firstLine)
{
    std::string* text = object ? &object->Joined : nullptr;   // the view is set once the text is whole
    if (text)
        text->clear();
    TObjectEndScanner scanner;
    bool started = false;
    while (reader.ReadLine()) {
        const std::string_view line = TrimRight(reader.CurrentLine());
        if (!started) {
            const std::string_view trimmed = Trim(line);
            if (IsSkippedLine(trimmed) || IsSeparatorLine(trimmed))
                continue;
            started = true;
            firstLine = reader.LineNo();
            if (trimmed[0] != '{') {   // a stray line between objects is a (bad) object of its own
                if (text) {
                    *text += line;
                    object->View = *text;
                }
                return true;
            }
        }
        const std::size_t end = scanner.Feed(line);
        const bool closes = end != std::string_view::npos;
        const bool onlyCommaAfter = closes && line.find_first_not_of(", \t", end) == std::string_view::npos;
        if (text) {
            *text += onlyCommaAfter ? line.substr(0, end) : line;
            *text += "\r\n";
            if (text->size() > TJsonLimits::MaxRecordBytes)
                throw Exception("The object on line " + std::to_string(firstLine) + " of file \"" + reader.FileName() +
                                "\" is longer than " + LimitText(TJsonLimits::MaxRecordBytes));
        }
        if (closes)
            break;
    }
    if (text)
        object->View = *text;
    return started;
}

// Counts the lines of 8-bit text that NextLineObject would hand out, straight
// from a read-only mapping of the file, a window at a time (no copy, and memory
// bounded by the window). CR and LF both end a line here: the empty line between
// the two characters of a CR LF is blank and so is not counted either way.
// The same pass gives the file's line count as TTxtFileLineCounter counts it
// (line feeds, plus a last line without one), so the file is read once.
int CountObjectLines8Bit(const std::string& path, int& fileLines)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw Exception("Cannot open file \"" + path + "\"");
    }
    constexpr std::size_t Window = std::size_t{4} << 20;   // a multiple of the page size
    const auto size = static_cast<std::size_t>(info.st_size);
    int count = 0;
    int lineFeeds = 0;
    char last = 0, beforeLast = 0;
    // The start of a line that runs on into the next window. A line longer than a
    // record may be is counted by its head; reading it then fails on its length.
    std::string carry;
    auto keep = [&carry](const char* from, const char* to) {
        const std::size_t room = TJsonLimits::MaxRecordBytes - carry.size();
        carry.append(from, std::min(room, static_cast<std::size_t>(to - from)));
    };
    auto countLine = [&count](std::string_view line) {
        if (!line.empty() && line[0] == '{') {
            ++count;
            return;
        }
        count += !IsSkippedLine(Trim(line));
    };
    for (std::size_t offset = 0; offset < size; offset += Window) {
        const std::size_t length = std::min(Window, size - offset);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(offset));
        if (map == MAP_FAILED) {
            ::close(fd);
            throw Exception("Cannot read file \"" + path + "\"");
        }
        const char* p = static_cast<const char*>(map);
        const char* end = p + length;
        beforeLast = length >= 2 ? end[-2] : last;
        last = end[-1];
        if (offset == 0 && length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        while (p < end) {
            const char* lineEnd = FindLineBreak(p, end);
            if (lineEnd == end) {
                keep(p, end);
                break;
            }
            lineFeeds += *lineEnd == '\n';
            if (carry.empty()) {
                countLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
            } else {
                keep(p, lineEnd);
                countLine(carry);
                carry.clear();
            }
            p = lineEnd + 1;
        }
        ::munmap(map, length);
    }
    ::close(fd);
    if (!carry.empty())
        countLine(carry);
    fileLines = lineFeeds;
    if (size > 0 && last != '\n' && !(last == 0 && (beforeLast == '\n' || size == 1)))
        ++fileLines;
    return count;
}

// Counts the objects of a line-based file with a reader of its own.
int CountObjectsWithReader(const std::string& path, const std::string& encoding,
                           TLineJsonObjectReader::TNextObject next)
{
    TBlockTextReader reader;
    reader.OpenFile(path);
    reader.SetEncoding(encoding);
    reader.SetDecodeLines(false);
    int count = 0, line = 0;
    while (next(reader, nullptr, line))
        ++count;
    return count;
}

} // namespace

bool IsCommentLine(std::string_view line)
{
    return StartsWith(line, "#") || StartsWith(line, "//") || (StartsWith(line, "/*") && EndsWith(line, "*/"));
}

TJsonObjectReader::~TJsonObjectReader() = default;

std::unique_ptr<TJsonObjectReader> TJsonObjectReader::CreateForFile(const std::string& path)
{
    static std::mutex detectorLock;
    bool oneLine, multiLine = false;
    {
        std::lock_guard<std::mutex> guard(detectorLock);
        TJsonFormatDetector& detector = TJsonFormatDetector::Global();
        oneLine = detector.IsOneObjectPerLine(path);
        if (!oneLine)
            multiLine = detector.IsMultiLineObjects(path);
    }
    if (oneLine)
        return std::make_unique<TOneLineJsonObjectReader>(path);
    if (multiLine)
        return std::make_unique<TMultipleLineJsonObjectReader>(path);
    return std::make_unique<TWholeJsonObjectReader>(path);
}

void TJsonObjectReader::Reset()
{
    Index = 0;
    Text = {};
}

void TJsonObjectReader::SkipTo(int n)
{
    Reset();
    for (int i = 0; i <= n; ++i)
        ReadNextObject();
}

TLineJsonObjectReader::TLineJsonObjectReader(const std::string& path, const std::string& encoding, TNextObject next)
    : TJsonObjectReader(path), NextObject(next)
{
    LineReader.OpenFile(path);
    LineReader.SetEncoding(encoding);
    if (!ReadNextObject())
        return;
    try {
        FirstDocument.Parse(Text);
    } catch (const Exception& e) {
        throw Exception(e.message() + "\r\nCan not parse JSON on line " + std::to_string(GetLineNo()));
    }
}

void TLineJsonObjectReader::Reset()
{
    TJsonObjectReader::Reset();
    LineReader.Rewind();
    ObjectLine = 0;
}

bool TLineJsonObjectReader::ReadNextObject()
{
    ++Index;
    if (NextObject(LineReader, &Object, ObjectLine)) {
        Text = Object.View;
        return true;
    }
    Text = {};
    ObjectLine = LineReader.LineNo();
    return false;
}

TOneLineJsonObjectReader::TOneLineJsonObjectReader(const std::string& path)
    : TLineJsonObjectReader(path, DetectEncodingName(path), NextLineObject)
{
    const bool utf16 = Encoding() == EncodingUnicode || Encoding() == EncodingUnicodeBigEndian;
    if (utf16) {
        Count = CountObjectsWithReader(path, Encoding(), NextLineObject);
        return;
    }
    const TFileStamp stamp = GetFileStamp(path);
    int lines = 0;
    Count = CountObjectLines8Bit(path, lines);
    TFileLineCountCache::Store(path, stamp, lines);
}

TMultipleLineJsonObjectReader::TMultipleLineJsonObjectReader(const std::string& path)
    : TLineJsonObjectReader(path, std::string(EncodingAutoDetect), NextMultiLineObject)
{
    Count = CountObjectsWithReader(path, Encoding(), NextMultiLineObject);
}

// The file is parsed as one document. Text after the document is never dropped:
// it makes the file fail as "maybe not a valid JSON file". Other failures get one
// more try with ExtractJsonText (wrapped or prefixed texts); when that fails too,
// the first message stands, as its position refers to the file as written.
namespace {

std::atomic<std::uint64_t> skeletonFileSize{TWholeJsonObjectReader::kSkeletonFileSize};
std::atomic<std::size_t> streamAfterBytes{TJsonSkeleton::kStreamAfterBytes};

} // namespace

void TWholeJsonObjectReader::SetStreamLimits(std::uint64_t fileSize, std::size_t arrayBytes)
{
    skeletonFileSize = fileSize;
    streamAfterBytes = arrayBytes;
}

const TStreamedArray* TJsonObjectReader::StreamedArray(const TJsonPath& path) const
{
    // The last of equal paths: of duplicate member names the later one counts.
    for (auto array = Streamed.rbegin(); array != Streamed.rend(); ++array) {
        if (array->Path == path)
            return &*array;
    }
    return nullptr;
}

bool TJsonObjectReader::HasStreamedArrayBelow(const TJsonPath& path) const
{
    return !StreamedArraysBelow(path).empty();
}

std::vector<const TStreamedArray*> TJsonObjectReader::StreamedArraysBelow(const TJsonPath& path) const
{
    std::vector<const TStreamedArray*> below;
    for (const TStreamedArray& array : Streamed)
        if (array.Path.size() > path.size() && std::equal(path.begin(), path.end(), array.Path.begin()))
            below.push_back(&array);
    return below;
}

TWholeJsonObjectReader::TWholeJsonObjectReader(const std::string& path) : TJsonObjectReader(path)
{
    struct stat info {};
    const std::uint64_t size = ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size >= skeletonFileSize) {
        TJsonSkeleton skeleton;
        if (skeleton.Build(path, streamAfterBytes)) {
            try {
                FirstDocument.Parse(skeleton.Text());
                Streamed = skeleton.Arrays();
                Count = FirstDocument.Root().Exists() ? 1 : 0;
                return;
            } catch (const Exception& e) {
                TLog::Global().Debug("Skeleton of " + path + ": " + e.message());
            }
        }
        CheckDocumentSize(path, size, skeleton.Problem());
    }
    try {
        FirstDocument.ParseFile(path);
    } catch (const Exception& first) {
        if (StartsWith(first.message(), JsonTrailingTextReason))
            throw Exception("File \"" + path + "\" maybe not a valid JSON file. " + first.message());
        TLog::Global().Debug("ParseFile Exception: " + first.message());
        try {
            FirstDocument.Parse(ExtractJsonText(path));
        } catch (const Exception&) {
            throw Exception(first.message());
        }
    }
    Count = FirstDocument.Root().Exists() ? 1 : 0;
}

bool TWholeJsonObjectReader::ReadNextObject()
{
    ++Index;
    return Index <= Count;
}

std::string ExtractJsonText(const std::string& path)
{
    std::string text(Trim(ReadTextFile(path)));
    if (text.empty())
        return text;
    if (StartsWith(text, "{")) {
        const std::string_view rest = Trim(std::string_view(text).substr(1));
        if (!StartsWith(rest, "["))
            return text;
        return std::string(EndsWith(rest, "}") ? rest.substr(0, rest.size() - 1) : rest);
    }
    if (StartsWith(text, "data(")) {
        const std::string_view rest = std::string_view(text).substr(5);
        return std::string(EndsWith(rest, ")") ? rest.substr(0, rest.size() - 1) : rest);
    }
    if (text[0] == '#') {
        while (StartsWith(text, "#")) {
            const std::size_t lf = text.find('\n');
            text = lf == std::string::npos ? std::string() : std::string(Trim(std::string_view(text).substr(lf + 1)));
        }
        return text;
    }
    if (text[0] != '[') {
        const std::size_t brace = text.find('{');
        return brace == std::string::npos ? "{" : text.substr(brace);
    }
    return text;
}

} // namespace tarnwick
