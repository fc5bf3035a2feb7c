// The number format parser, fed with one input: each line (up to a few) is a
// number text, detected and converted under both decimal separators, in its
// own notation, in the notation of the first line (a field's notation is fixed
// by its first value) and in every notation. A number converted from a
// notation must be plain: digits, sign, point and exponent.
#include "FuzzSupport.h"

#include "platform/Exception.h"
#include "valueparse/NumberFormatParser.h"

#include <regex>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

constexpr TNumberFormat kFormats[] = {nfUndefined, nfNethedland, nfBoolean, nfHex,
                                      nfDollar,    nfNumberInt,  nfNumberLong, nfNormal};

bool IsPlainNumber(const std::string& text)
{
    if (text.empty())
        return true;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    return true;
}

// A number that needs no decimal places is written as an integer of the same
// value: digits only, and no decimal places when read again.
void CheckIntegerText(const std::string& converted, const std::string& text)
{
    static const std::regex plain(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    static const std::regex digits("-?[0-9]+");
    if (!std::regex_match(converted, plain))
        return;
    const std::string integer = IntegerText(converted, 64);
    if (!integer.empty() && DecimalPlaces(converted) > 0)
        Fail("\"" + converted + "\" has decimal places but gives the integer \"" + integer + "\"", text);
    if (!integer.empty() && (!std::regex_match(integer, digits) || DecimalPlaces(integer) != 0))
        Fail("\"" + converted + "\" gives the integer \"" + integer + "\"", text);
}

void ConvertAll(const TNumberFormatParser& parser, const std::string& text, TNumberFormat fieldFormat)
{
    const TNumberFormat own = parser.DetectNumberFormat(text);
    NumberFormatName(own);
    parser.IsNetherlands(text);
    for (TNumberFormat format : kFormats) {
        parser.FitsFormat(text, format);
        std::string converted;
        try {
            converted = parser.ConvertNumber(text, format, format % 2 ? "DB" : "SQL");
        } catch (const Exception&) {
            continue;
        }
        // Hexadecimal and wrapped forms are plain after conversion too; Normal
        // passes the text through as the database will read it.
        if (format != nfNormal && format != nfUndefined && !IsPlainNumber(converted))
            Fail("notation " + NumberFormatName(format) + " gives \"" + converted + "\"", text);
        CheckIntegerText(converted, text);
    }
    try {
        parser.ConvertNumber(text, fieldFormat, "DB");
    } catch (const Exception&) {
    }
    TNumberFormatParser::ReadYesNo(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TNumberFormatParser point(".");
    static const TNumberFormatParser comma(",");
    const std::vector<std::string> lines = SplitInput(AsText(data, size), '\n', 6);
    const TNumberFormat fieldFormat = point.DetectNumberFormat(lines.front());
    for (const std::string& line : lines) {
        ConvertAll(point, line, fieldFormat);
        ConvertAll(comma, line, comma.DetectNumberFormat(lines.front()));
    }
    return 0;
}
