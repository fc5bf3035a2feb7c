#include "jsonsource/JsonFormatDetector.h"

#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/StringUtils.h"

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
    while (examined < 5 && LineReader.ReadLine()) {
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
    TBlockTextReader reader;
    reader.OpenFile(path);
    while (reader.ReadLine()) {
        const std::string_view line = Trim(reader.CurrentLine());
        if (!line.empty() && !IsCommentLine(line))
            return StartsWith(line, "[");
    }
    return false;
}

} // namespace tarnwick
