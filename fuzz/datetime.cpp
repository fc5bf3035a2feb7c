// The date format detector and parser, fed with one input: each line (up to a
// few) is a date text. Every line is detected, prepared for the database in its
// own format, in the column's format, and per record, and read into a date-time;
// all lines together are one sample column for the column detection and the
// type inference. A text read through a format's fixed layout must read as the
// format's expression reads it: a leading blank keeps the text off the layout
// and is trimmed before the expression.
#include "FuzzSupport.h"

#include "dbschema/TypeInference.h"
#include "platform/Exception.h"
#include "valueparse/DateFormatParser.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

std::string Reading(TDateFormatParser& parser, const std::string& value, const std::string& format)
{
    try {
        return parser.ParseDateTime(value, format).ToText();
    } catch (const Exception& e) {
        return "throws " + e.message();
    }
}

// Digits and separators only, in a format read from groups (serials and ISODate
// wrappers are read from the raw text, where a leading blank counts).
bool MayFitALayout(const std::string& value, const std::string& format)
{
    return !value.empty() && value.find_first_not_of("0123456789-/:_.T ") == std::string::npos &&
           format.find("Excel") == std::string::npos && format != "ISODate";
}

void PrepareEachWay(TDateFormatParser& parser, const std::string& value, const std::string& columnFormat)
{
    const std::string detected = parser.Detect(value);
    for (const std::string& format : {detected, columnFormat, std::string(kDetectPerRecord)}) {
        for (TFieldType type : {ftDateTime, ftTimeStampOffset, ftDate}) {
            try {
                parser.PrepareValue(value, format, type);
            } catch (const Exception&) {
            }
        }
        if (MayFitALayout(value, format) && Reading(parser, value, format) != Reading(parser, " " + value, format))
            Fail("the fixed layout and the expression read the text differently", value);
    }
    parser.DetectTargetFormat(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TPostgresDateFormatParser parser;
    const std::vector<std::string> lines = SplitInput(AsText(data, size), '\n', 8);
    TSampleRows rows;
    for (const std::string& line : lines)
        rows.push_back({line});
    const std::string columnFormat = parser.DetectColumnFormat(rows, 0);
    parser.DetectColumnFormatRaw(rows, 0);
    try {
        InferColumnType(rows, 0, parser);
    } catch (const Exception&) {
    }
    for (const std::string& line : lines) {
        const int index = parser.Detector().DetectIndex(line);
        if (index >= static_cast<int>(parser.Detector().FormatPatterns().size()))
            Fail("detected index out of the list", line);
        PrepareEachWay(parser, line, columnFormat);
    }
    return 0;
}
