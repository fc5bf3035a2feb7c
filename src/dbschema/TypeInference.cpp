/*
 * Decides a column's type from sample rows by testing its values in turn. Every test skips blank
 * and "N/A" values and needs at least one value left to pass. Memo length counts UTF-8 characters
 * instead of bytes. InferColumnType tries memo, then dates through the given parser, then integer,
 * then float, and falls back to text.
 */
#include "dbschema/TypeInference.h"

#include "platform/LocaleSettings.h"
#include "platform/TextUtil.h"
#include "valueparse/Regex.h"
#include "valueparse/ValueText.h"

#include <charconv>
#include <cstdint>
#include <functional>

namespace tarnwick {
namespace {

bool everyTestedValue(const TSampleRows& rows, std::size_t column, const std::function<bool(std::string_view)>& test)
{
    if (rows.empty() || column >= rows.front().size())
        return false;
    // This flag stays false when every value was blank or "N/A", so a column such as ["", "N/A"]
    // passes no test.
    bool tested = false;
    for (const auto& row : rows) {
        // A row shorter than the column is skipped instead of failing the test.
        if (column >= row.size())
            continue;
        const std::string_view value = valuetext::Trim(row[column]);
        if (value.empty() || EqualsNoCase(value, "N/A"))
            continue;
        if (!test(value))
            return false;
        tested = true;
    }
    return tested;
}

template <typename Int>
bool readsAsInteger(std::string_view text)
{
    // A leading '+' is dropped because from_chars accepts only '-'. So "+42" passes, while "42.0"
    // fails because its text is not fully consumed.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range value sets an error: "2147483648" fails for 32 bits but passes for 64 bits.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool readsAsNumber(std::string_view text)
{
    // One per thread: a compiled expression keeps its match buffer.
    thread_local const TRegex point(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    thread_local const TRegex comma(R"(^[+-]?(\d+,?\d*|,\d+)([eE][+-]?\d+)?$)");
    if (point.Matches(text))
        return true;
    // The comma form counts only when the current locale's decimal separator is a comma; then
    // "1,5" passes.
    return platform::LocaleSettings::current().decimalSeparator == "," && comma.Matches(text);
}

std::size_t characters(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

bool IsNumericColumn(const TSampleRows& rows, std::size_t column)
{
    return everyTestedValue(rows, column, readsAsNumber);
}

bool IsIntegerColumn(const TSampleRows& rows, std::size_t column)
{
    return everyTestedValue(rows, column, readsAsInteger<std::int32_t>);
}

bool IsFloatColumn(const TSampleRows& rows, std::size_t column)
{
    return everyTestedValue(rows, column,
                            [](std::string_view v) { return readsAsNumber(v) || readsAsInteger<std::int64_t>(v); });
}

bool IsMemoColumn(const TSampleRows& rows, std::size_t column)
{
    if (rows.empty() || column >= rows.front().size())
        return false;
    for (const auto& row : rows) {
        // The values are not trimmed and blank values are not skipped here, so one long value
        // anywhere makes the column a memo.
        if (column < row.size() && characters(row[column]) >= 256)
            return true;
    }
    return false;
}

bool IsRealDateFormat(const std::string& rawFormat)
{
    const std::string upper = UpperAscii(rawFormat);
    // The first two checks ignore case, but "yyyymm" and "yymmdd" are excluded only in exactly
    // that spelling.
    return upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && rawFormat != "yyyymm" &&
           rawFormat != "yymmdd";
}

TFieldType InferColumnType(const TSampleRows& rows, std::size_t column, TDateFormatParser& parser)
{
    if (IsMemoColumn(rows, column))
        return ftMemo;
    // The detector's own name: a database spelling may have lost the f of a fraction.
    const std::string format = parser.DetectColumnFormatRaw(rows, column);
    if (IsRealDateFormat(format))
        return format.find('f') != std::string::npos ? ftTimeStamp : ftDateTime;
    // Integers are tried before floats because every integer would also pass the float test.
    if (IsIntegerColumn(rows, column))
        return ftInteger;
    if (IsFloatColumn(rows, column))
        return ftFloat;
    return ftString;
}

} // namespace tarnwick
