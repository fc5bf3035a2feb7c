/*
 * Turns a fixed list of format templates into anchored regular expressions and names a date text
 * by the first one that matches. Each template mixes literal expression text with {name}
 * placeholders. expand replaces every placeholder with its block's expression and records which
 * date part each capture group holds, so a parser can later read the parts by group number. The
 * detector's constructor expands the whole list once, keeping kFormats' order, so an index from
 * DetectIndex is also a position in kFormats and in FormatPatterns(). Inputs pass through
 * Normalize before matching, which is why the templates spell letters such as T, Z and GMT in
 * upper case.
 */
#include "valueparse/DateFormatDetector.h"

#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

#include <array>
#include <utility>

namespace tarnwick {
namespace {

// A named piece of expression together with the date parts its capture groups hold. expand hands
// out tokens[0], tokens[1] and so on to the block's opening parentheses in order, so every '(' in
// expression must open a capture group, and there can be at most three.
struct Block {
    // The text between braces in a template that selects this block, compared exactly, so case
    // matters.
    std::string_view name;
    std::string_view expression;
    std::array<TDateToken, 3> tokens;   // one per capture group of the expression
};

using T = TDateToken;

// Building blocks of the list. Character classes are written without "|" (a
// "[1|2]" would also take a vertical bar for a digit).
constexpr std::array kBlocks = {
    Block{"D", "([12][0-9]|3[01]|0?[0-9])", {T::Day}},
    Block{"D2", "([12][0-9]|3[01]|0[0-9])", {T::Day}},
    Block{"M", "(1[0-2]|0?[0-9])", {T::Month}},
    Block{"M2", "(1[0-2]|0[0-9])", {T::Month}},
    Block{"Y4", "(\\d{4})", {T::Year4}},
    Block{"N2", "(\\d{2})", {T::Year2}},
    Block{"C", "(19|20)", {T::Century}},
    Block{"H", "(2[0-4]|1[0-9]|0?[0-9])", {T::Hour}},
    Block{"MI", "([0-5]?[0-9])", {T::Minute}},
    Block{"S", "(0?[0-9]|[1-5][0-9])", {T::Second}},
    Block{"MON", "([^\\d\\s\\-\\\\]*)", {T::MonthName}},
    Block{"AP", "([^\\d\\s]*)", {T::AmPm}},
    Block{"F1", "(\\d)", {T::Fraction}},
    Block{"FF", "(\\d{2})", {T::Fraction}},
    Block{"F3", "(\\d{3})", {T::Fraction}},
    Block{"F6", "(\\d{6})", {T::Fraction}},
    Block{"F7", "(\\d{7})", {T::Fraction}},
    Block{"F9", "(\\d{9})", {T::Fraction}},
    // The whole offset is one group so that it can be cut out exactly.
    Block{"TZ", "([+-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)", {T::TimeZone, T::TimeZoneHour, T::TimeZoneMinute}},
    Block{"GMT", "(GMT)", {T::ZoneName}},
    Block{"UTC", "(UTC)", {T::ZoneName}},
    Block{"Z", "(Z)", {T::ZoneName}},
    Block{"X", "(\\d*)", {T::None}},
    Block{"X5", "(\\d{1,5})", {T::None}},
};

// The list in trial order: format name, expression with {blocks}.
constexpr std::pair<std::string_view, std::string_view> kFormats[] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", R"(^{D}/{MON}/{Y4}:{H}:{MI}:{S}\s+{TZ}$)"},
    {"mon dd yyyy hh:miAM", R"(^{MON}\s+{D}\s+{Y4}\s+{H}:{MI}{AP}$)"},
    {"mm/dd/yyyy", R"(^{M}/{D}/{Y4}$)"},
    {"yyyy.mm.dd", R"(^{Y4}\.{M}\.{D}$)"},
    {"dd/mm/yyyy", R"(^{D}/{M}/{Y4}$)"},
    {"dd.mm.yyyy", R"(^{D}\.{M}\.{Y4}$)"},
    {"dd-mm-yyyy", R"(^{D}-{M}-{Y4}$)"},
    {"dd mon yyyy", R"(^{D}\s+{MON}\s+{Y4}$)"},
    {"mon dd, yyyy", R"(^{MON}\s+{D},\s+{Y4}$)"},
    {"hh24:mi:ss", R"(^{H}:{MI}:{S}$)"},
    {"mon dd yyyy hh:mi:ss:fffAM", R"(^{MON}\s+{D}\s+{Y4}\s+{H}:{MI}:{S}:{F3}{AP}$)"},
    {"mm-dd-yyyy", R"(^{M}-{D}-{Y4}$)"},
    {"yyyy/mm/dd", R"(^{Y4}/{M}/{D}$)"},
    {"yyyymmdd", R"(^{C}{N2}{M2}{D2}$)"},
    {"yyyymmddhh24miss", R"(^{Y4}{M2}{D2}{H}{MI}{S}$)"},
    {"dd mon yyyy hh24:mi:ss:fff", R"(^{D}\s+{MON}\s+{Y4}\s+{H}:{MI}:{S}:{F3}$)"},
    {"hh24:mi:ss:fff", R"(^{H}:{MI}:{S}:{F3}$)"},
    {"hh24:mi:ss AM", R"(^{H}:{MI}:{S}\s+{AP}$)"},
    {"yyyy-mm-dd hh24:mi:ss", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}$)"},
    {"yyyy-mm-dd hh24:mi", R"(^{Y4}-{M}-{D}\s+{H}:{MI}$)"},
    {"yyyymmdd hh24:mi:ss", R"(^{Y4}{M2}{D2}\s+{H}:{MI}:{S}$)"},
    {"yyyy-mm-dd hh24:mi:ss.f", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F1}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ff", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{FF}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fff", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F3}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fff", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}$)"},
    // The points are literal points, as the name says.
    {"yyyy.mm.dd hh24:mi:ss.fff", R"(^{Y4}\.{M}\.{D}\s+{H}:{MI}:{S}\.{F3}$)"},
    {"yyyy mm dd hh24:mi:ss", R"(^{Y4}\s+{M}\s+{D}\s+{H}:{MI}:{S}$)"},
    {"mm/dd/yy", R"(^{M}/{D}/{N2}$)"},
    {"yy.mm.dd", R"(^{N2}\.{M}\.{D}$)"},
    {"dd/mm/yy", R"(^{D}/{M}/{N2}$)"},
    {"dd.mm.yy", R"(^{D}\.{M}\.{N2}$)"},
    {"dd-mm-yy", R"(^{D}-{M}-{N2}$)"},
    {"dd mon yy", R"(^{D}\s+{MON}\s+{N2}$)"},
    {"mon dd, yy", R"(^{MON}\s+{D},\s+{N2}$)"},
    {"mm-dd-yy", R"(^{M}-{D}-{N2}$)"},
    {"yy/mm/dd", R"(^{N2}/{M}/{D}$)"},
    {"yymmdd", R"(^{N2}{M2}{D2}$)"},
    {"yyyymm", R"(^{Y4}{M2}$)"},
    {"yyyy-mm", R"(^{Y4}-{M2}$)"},
    {"mm/dd/yy hh:mi:ss AM", R"(^{M}/{D}/{N2}\s+{H}:{MI}:{S}\s+{AP}$)"},
    {"yyyy-mm-dd", R"(^{Y4}-{M}-{D}$)"},
    {"dd/mm/yyyy hh24:mi:ss", R"(^{D}/{M}/{Y4}\s+{H}:{MI}:{S}$)"},
    {"mm.dd.yyyy hh24.mi.ss", R"(^{M}\.{D}\.{Y4}\s+{H}\.{MI}\.{S}$)"},
    {"yyyy/mm/dd hh24:mi", R"(^{Y4}/{M}/{D}\s+{H}:{MI}$)"},
    {"dd/mm/yyyy hh24:mi", R"(^{D}/{M}/{Y4}\s+{H}:{MI}$)"},
    {"dd-mon-yy", R"(^{D}-{MON}-{N2}$)"},
    {"yyyy/mm/dd AM hh:mi:ss", R"(^{Y4}/{M}/{D}\s+{AP}\s+{H}:{MI}:{S}$)"},
    {"yyyy-mm-dd AM hh:mi:ss", R"(^{Y4}-{M}-{D}\s+{AP}\s+{H}:{MI}:{S}$)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", R"(^{Y4}-{M}-{D}-{H}\.{MI}\.{S}\.{F6}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F6}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F7}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F9}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F7}\s+{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\.{F6}{TZ}$)"},
    {"dy, dd mon yyyy", R"(^\w{3},\s+{D}\s+{MON}\s+{Y4}$)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", R"(^\w{3},\s+{D}\s+{MON}\s+{Y4}\s+{H}:{MI}:{S}\s+{TZ}$)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", R"(^\w{3}\s+{MON}\s+{D}\s+{Y4}\s+{H}:{MI}:{S}\s+{GMT}{TZ}$)"},
    {"dy mon dd hh24:mi:ss TZR yyyy", R"(^\w{3}\s+{MON}\s+{D}\s+{H}:{MI}:{S}\s+{TZ}\s+{Y4}$)"},
    {"ISODate", R"(^ISODATE)"},
    {"yyyy-mm-dd hh24:mi:ssTZR", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ssZ", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}{Z}$)"},
    {"yyyy-mm-ddThh24:mi:ssZ", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}{Z}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}{Z}$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F6}{Z}$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F6}$)"},
    {"yyyy-mm-ddThh24:mi:ss", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}$)"},
    {"yyyy-mm-ddThh24:mi:ssTZR", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}{TZ}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", R"(^{Y4}-{M}-{D}T{H}:{MI}:{S}\.{F3}{TZ}$)"},
    {"dd.mm.yyyy.", R"(^{D}\.{M}\.{Y4}\.$)"},
    {"dd.mm.yyyy. hh24:mi:ss", R"(^{D}\.{M}\.{Y4}\.\s+{H}:{MI}:{S}$)"},
    {"dd.mm.yyyy hh24:mi:ss", R"(^{D}\.{M}\.{Y4}\s+{H}:{MI}:{S}$)"},
    {"yyyy/mm/dd hh24:mi:ss", R"(^{Y4}/{M}/{D}\s+{H}:{MI}:{S}$)"},
    {"mm/dd/yy hh24:mi:ss", R"(^{M}/{D}/{N2}\s+{H}:{MI}:{S}$)"},
    // Day first, as the name says (a year-first expression under this name would
    // hand the year to the day).
    {"dd-mm-yy hh24:mi", R"(^{D}-{M}-{N2}\s+{H}:{MI}$)"},
    {"mm/dd/yyyy hh:mi:ss AM", R"(^{M}/{D}/{Y4}\s+{H}:{MI}:{S}\s+{AP}$)"},
    {"dd/mm/yyyy hh:mi:ss AM", R"(^{D}/{M}/{Y4}\s+{H}:{MI}:{S}\s+{AP}$)"},
    {"mm/dd/yy hh:mi AM", R"(^{M}/{D}/{N2}\s+{H}:{MI}\s+{AP}$)"},
    {"dd/mm/yyyy hh24.mi", R"(^{D}/{M}/{Y4}\s+{H}\.{MI}$)"},
    {"yyyy_mm_dd_hh24:mi:ss", R"(^{Y4}_{M}_{D}_{H}:{MI}:{S}$)"},
    {"yyyy_mm_dd hh24:mi:ss", R"(^{Y4}_{M}_{D}\s+{H}:{MI}:{S}$)"},
    {"yyyy_mm_dd hh24_mi_ss", R"(^{Y4}_{M}_{D}\s+{H}_{MI}_{S}$)"},
    {"yyyy:mm:dd", R"(^{Y4}:{M}:{D}$)"},
    {"yyyy:mm:dd hh24:mi:ss", R"(^{Y4}:{M}:{D}\s+{H}:{MI}:{S}$)"},
    {"yyyy:mm:dd hh24:mi:ssTZR", R"(^{Y4}:{M}:{D}\s+{H}:{MI}:{S}{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ss UTC", R"(^{Y4}-{M}-{D}\s+{H}:{MI}:{S}\s+{UTC}$)"},
    {"Excel Time", R"(^0\.{X}$)"},
    {"Excel Date", R"(^{X5}$)"},
    {"Excel DateTime", R"(^{X5}\.{X}$)"},
};

// A linear search over kBlocks by exact name; any name not listed gives null, and expand then
// treats the braces as literal text.
const Block* findBlock(std::string_view name)
{
    for (const Block& block : kBlocks) {
        if (block.name == name)
            return &block;
    }
    return nullptr;
}

// Example: "^{M}/{D}/{Y4}$" becomes "^(1[0-2]|0?[0-9])/([12][0-9]|3[01]|0?[0-9])/(\d{4})$" with
// Groups {Month, Day, Year4}, so the month is capture group 1, the day group 2 and the year group
// 3.
TDateFormatPattern expand(std::string_view name, std::string_view templ)
{
    std::string expression;
    std::vector<TDateToken> groups;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '{') {
            const std::size_t close = templ.find('}', i);
            // With no closing brace, find gives npos, the block lookup is skipped and the brace is
            // copied as plain text.
            const Block* block = close == std::string_view::npos ? nullptr : findBlock(templ.substr(i + 1, close - i - 1));
            if (block) {   // otherwise a quantifier such as \w{3}
                expression += block->expression;
                // For the TZ block the three parentheses give TimeZone to the whole offset, then
                // TimeZoneHour and TimeZoneMinute to the nested groups, because tokens follow the
                // order in which the parentheses open.
                std::size_t g = 0;
                for (char c : block->expression) {
                    if (c == '(')
                        groups.push_back(block->tokens[g++]);
                }
                // Jumping to the closing brace lets the loop's ++i step past it.
                i = close;
                continue;
            }
        }
        expression += templ[i];
    }
    // The layout is built from the unexpanded template, so it still sees block names rather than
    // their expressions.
    return TDateFormatPattern{std::string(name), TRegex(expression, TRegex::OnFirstUse), std::move(groups), TFixedDateLayout::FromTemplate(templ)};
}

} // namespace

// Group numbers start at 1 because group 0 is the whole match; for "^{D}\s+{MON}\s+{Y4}$"
// GroupOf(MonthName) is 2 and GroupOf(Hour) is -1. Callers test for a value above 0 to ask whether
// a format has that part at all.
int TDateFormatPattern::GroupOf(TDateToken token) const
{
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        if (Groups[g] == token)
            return static_cast<int>(g) + 1;
    }
    return -1;
}

TDateFormatDetector::TDateFormatDetector()
{
    // Patterns_ keeps kFormats' order, which both the first-match rule and every stored index
    // depend on.
    Patterns_.reserve(std::size(kFormats));
    for (const auto& [name, templ] : kFormats)
        Patterns_.push_back(expand(name, templ));
}

std::string TDateFormatDetector::Normalize(std::string_view text)
{
    // Upper-casing lets lower-case input match the upper-case literals T, Z, GMT, UTC and ISODATE
    // in the templates. Quotes are checked only after trimming, and double quotes come off before
    // single ones. A value in single quotes wrapped in double quotes loses both layers, while one
    // in double quotes wrapped in single quotes keeps the inner double quotes.
    std::string v = UpperAscii(valuetext::Trim(text));
    // The size test keeps a lone quotation mark, which is both the first and the last character,
    // from being taken as a pair.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = valuetext::Dequoted(v, '"');
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
        v = valuetext::Dequoted(v, '\'');
    return v;
}

// Each call normalizes the text afresh and tries the expressions one by one, so a text that
// matches late or not at all costs a trial of most of the list.
int TDateFormatDetector::DetectIndex(std::string_view text) const
{
    const std::string v = Normalize(text);
    // Order decides ambiguous texts. "03/04/2020" fits both mm/dd/yyyy and dd/mm/yyyy and gets the
    // earlier mm/dd/yyyy, while "25/04/2020" fails the month block on 25 and falls through to
    // dd/mm/yyyy. A bare five-digit number such as "44000" fits no earlier entry and ends at
    // "Excel Date".
    for (std::size_t i = 0; i < Patterns_.size(); ++i) {
        if (Patterns_[i].Regex.Matches(v))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TDateFormatDetector::Detect(std::string_view text) const
{
    const int index = DetectIndex(text);
    // A -1 from DetectIndex maps to kCannotDetect; any other index is a valid position in
    // Patterns_.
    return index < 0 ? std::string(kCannotDetect) : Patterns_[index].Name;
}

} // namespace tarnwick
