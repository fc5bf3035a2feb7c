#include "jsonsource/JsonObjectReader.h"

#include "jsonsource/JsonFormatDetector.h"
#include "jsonsource/StringUtils.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <mutex>

namespace tarnwick {
namespace {

// A line of only "," and "]" between two objects of a multi-line file.
bool IsSeparatorLine(std::string_view trimmed) { return trimmed.find_first_not_of(",] \t") == std::string_view::npos; }

bool IsSkippedLine(std::string_view trimmed) { return trimmed.empty() || IsCommentLine(trimmed); }

// Next object of a one-object-per-line file: the next line that is neither blank
// nor a comment, trimmed, without the "," of a "}," ending.
bool NextLineObject(TBlockTextReader& reader, std::string* text, int& lineNo)
{
    while (reader.ReadLine()) {
        std::string_view line = Trim(reader.CurrentLine());
        if (IsSkippedLine(line))
            continue;
        if (EndsWith(line, "},"))
            line.remove_suffix(1);
        if (text)
            text->assign(line);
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
// separator lines before it are skipped) to the line whose bracket closes it.
// Lines are kept right-trimmed and joined by "\r\n"; a "," after the closing
// bracket is dropped, any other text after it is kept (and fails to parse). An
// object left open at the end of the file keeps all its lines.
bool NextMultiLineObject(TBlockTextReader& reader, std::string* text, int& firstLine)
{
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
        }
        const std::size_t end = scanner.Feed(line);
        const bool closes = end != std::string_view::npos;
        const bool onlyCommaAfter = closes && line.find_first_not_of(", \t", end) == std::string_view::npos;
        if (text) {
            *text += onlyCommaAfter ? line.substr(0, end) : line;
            *text += "\r\n";
        }
        if (closes)
            return true;
    }
    return started;
}

// Counts the objects of a line-based file with a reader of its own.
int CountObjects(const std::string& path, const std::string& encoding,
                 bool (*next)(TBlockTextReader&, std::string*, int&))
{
    TBlockTextReader reader;
    reader.OpenFile(path);
    reader.SetEncoding(encoding);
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
    Text.clear();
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
    Count = CountObjects(path, encoding, next);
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
    if (NextObject(LineReader, &Text, ObjectLine))
        return true;
    Text.clear();
    ObjectLine = LineReader.LineNo();
    return false;
}

TOneLineJsonObjectReader::TOneLineJsonObjectReader(const std::string& path)
    : TLineJsonObjectReader(path, DetectEncodingName(path), NextLineObject)
{
}

TMultipleLineJsonObjectReader::TMultipleLineJsonObjectReader(const std::string& path)
    : TLineJsonObjectReader(path, std::string(EncodingAutoDetect), NextMultiLineObject)
{
}

// The file is parsed as one document. Text after the document is never dropped:
// it makes the file fail as "maybe not a valid JSON file". Other failures get one
// more try with ExtractJsonText (wrapped or prefixed texts); when that fails too,
// the first message stands, as its position refers to the file as written.
TWholeJsonObjectReader::TWholeJsonObjectReader(const std::string& path) : TJsonObjectReader(path)
{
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
