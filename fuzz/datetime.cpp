// The date format detector and parser, fed with one input: each line (up to a
// few) is a date text. Every line is detected, prepared for the database in its
// own format, in the column's format, and per record, and read into a date-time;
// all lines together are one sample column for the column detection and the
// type inference.
#include "FuzzSupport.h"

#include "dbschema/TypeInference.h"
#include "platform/Exception.h"
#include "valueparse/DateFormatParser.h"

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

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
        try {
            parser.ParseDateTime(value, format);
        } catch (const Exception&) {
        }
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
