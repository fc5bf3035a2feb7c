// The number format parser, fed with one input: each line (up to a few) is a
// number text, detected and converted under both decimal separators, in its
// own notation, in the notation of the first line (a field's notation is fixed
// by its first value) and in every notation. A number converted from a
// notation must be plain: digits, sign, point and exponent.
#include "FuzzSupport.h"

#include "platform/Exception.h"
#include "valueparse/NumberFormatParser.h"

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
