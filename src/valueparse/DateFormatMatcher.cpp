/*
 * Decides which date format, if any, the field-mapping page proposes for a column, leaving
 * detection to the TDateFormatParser a matcher holds.
 */
#include "valueparse/DateFormatMatcher.h"

#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

namespace tarnwick {

std::string TDateFormatMatcher::DetectFormat(std::size_t column, const TSampleRows& rows)
{
    TDateFormatParser* parser = GetParser();
    return parser ? parser->DetectColumnFormat(rows, column) : std::string();
}

// Works from the raw list name so serial entries and "yyyymm" are filtered out before conversion;
// upper-casing catches both spellings DetectColumnFormatRaw can return, "CANNOT DETECT" and
// "Cannot Detect".
std::string TFileDateFormatMatcher::DetectFormat(std::size_t column, const TSampleRows& rows)
{
    if (!Parser_)
        return {};
    const std::string raw = Parser_->DetectColumnFormatRaw(rows, column);
    const std::string upper = UpperAscii(raw);
    if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || raw == "yyyymm")
        return {};
    return Parser_->ToTargetFormat(raw);
}

std::string MatchFieldFormat(TDateFormatMatcher& matcher, const std::string& fieldName, std::size_t column,
                             const TSampleRows& rows)
{
    if (!matcher.IsEnabled() || !matcher.IsDateField(fieldName) || !matcher.GetParser())
        return {};
    return matcher.DetectFormat(column, rows);
}

std::vector<std::string> GetFormatChoices(const TDateFormatMatcher& matcher)
{
    const TDateFormatParser* parser = matcher.GetParser();
    return parser ? parser->FormatChoices() : std::vector<std::string>();
}

} // namespace tarnwick
