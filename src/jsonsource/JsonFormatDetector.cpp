#include "jsonsource/JsonFormatDetector.h"

#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/StringUtils.h"
#include "jsonsource/TextFile.h"

namespace tarnwick {
namespace {

bool IsObjectLine(std::string_view trimmed)
{
    return StartsWith(trimmed, "{") && (EndsWith(trimmed, "}") || EndsWith(trimmed, "},"));
}

bool IsObjectEndLine(std::string_view rightTrimmed) { return rightTrimmed == "}" || rightTrimmed == "},"; }

// Closes the reader whatever way the test ends.
struct TCloseOnExit {
    TBlockTextReader& Reader;
    ~TCloseOnExit() { Reader.CloseFile(); }
};

} // namespace

TJsonFormatDetector& TJsonFormatDetector::Global()
{
    static TJsonFormatDetector detector;
    return detector;
}

bool TJsonFormatDetector::IsOneObjectPerLine(const std::string& path)
{
    LineReader.OpenFile(path);
    TCloseOnExit closer{LineReader};
    int examined = 0, objectLines = 0;
    while (examined < 5) {
        try {
            if (!LineReader.ReadLine())
                break;
        } catch (const TLineTooLongError&) {
            // Too long for a record. First: a large document written on one line.
            // After an object line no whole document is valid, so the file is read
            // line by line, which reports this line as too long.
            return examined > 0;
        }
        const std::string_view line = Trim(LineReader.CurrentLine());
        if (line.empty() || IsCommentLine(line))
            continue;
        const bool isObject = IsObjectLine(line);
        if (examined == 0 && !isObject)
            return false;
        objectLines += isObject;
        ++examined;
    }
    return objectLines >= 2;
}

bool TJsonFormatDetector::IsMultiLineObjects(const std::string& path)
{
    LineReader.OpenFile(path);
    TCloseOnExit closer{LineReader};
    try {
        return HasMultiLineObjects();
    } catch (const TLineTooLongError&) {
        return false;   // too long for a record: not this layout
    }
}

bool TJsonFormatDetector::HasMultiLineObjects()
{
    int counted = 0;
    while (counted < 100 && LineReader.ReadLine()) {
        std::string_view line = TrimRight(LineReader.CurrentLine());
        if (Trim(line).empty() || IsCommentLine(Trim(line)))
            continue;
        if (counted == 0 && line != "{")
            return false;
        if (IsObjectEndLine(line)) {
            while (LineReader.ReadLine()) {
                line = TrimRight(LineReader.CurrentLine());
                const std::string_view trimmed = Trim(line);
                if (!trimmed.empty() && !IsCommentLine(trimmed) && trimmed.find_first_not_of(",]") != std::string_view::npos)
                    break;
            }
            if (line == "{")
                return true;
        }
        ++counted;
    }
    return false;
}

bool FirstLineStartsArray(const std::string& path)
{
    // The file's head is enough: a document written on one huge line is not read whole.
    const std::string head = ReadFirstLines(path, 1000);
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = head.find("\r\n", at);
        const std::string_view line = Trim(std::string_view(head).substr(at, end - at));
        if (!line.empty() && !IsCommentLine(line))
            return StartsWith(line, "[");
        at = end + 2;
    }
    return false;
}

} // namespace tarnwick
