/*
 * Builds caseless, literal-text expressions for the locale's AM/PM designators and month names
 * once, in the constructor, and answers every later query through found, which treats a name
 * without an expression as absent. Month names already spelled in English get no expression, so
 * translation leaves them alone and MonthNumber catches them by plain lower-case comparison
 * instead.
 */
#include "valueparse/DateLocaleTranslator.h"

#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

namespace tarnwick {
namespace {

// Lower case, index m for month m + 1: they serve both as the replacement text and as what
// LowerAscii output is compared with.
constexpr std::array<std::string_view, 12> kEnglishMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                             "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 12> kEnglishFullMonths = {
    "january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
    "november", "december"};

std::string replaced(std::string_view text, const TRegexMatch& match, std::string_view by)
{
    std::string out(text);
    out.replace(match[0].offset, match[0].length, by);
    return out;
}

} // namespace

TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(platform::LocaleSettings::current()) {}

TDateLocaleTranslator::TDateLocaleTranslator(const platform::LocaleSettings& settings)
{
    AmPm_ = {settings.amDesignator, settings.pmDesignator};
    // The expressions come from the trimmed designators, while AmText and PmText return them as
    // the locale gives them.
    for (std::size_t i = 0; i < 2; ++i)
        AmPmNames_[i] = makeName(std::string(valuetext::Trim(AmPm_[i])));
    // Names that are already English need no translation.
    const auto local = [](const std::string& name, std::size_t m) {
        const std::string_view text = valuetext::Trim(name);
        const bool english = EqualsNoCase(text, kEnglishMonths[m]) ||
                             EqualsNoCase(text, kEnglishFullMonths[m]);
        // An English spelling of month m yields an empty Name, so found never reports it and
        // MonthNumber falls through to its English comparison.
        return makeName(english ? std::string() : std::string(text));
    };
    for (std::size_t m = 0; m < 12; ++m) {
        LongMonths_[m] = local(settings.longMonthNames[m], m);
        ShortMonths_[m] = local(settings.shortMonthNames[m], m);
    }
}

TDateLocaleTranslator::~TDateLocaleTranslator() = default;

TDateLocaleTranslator::Name TDateLocaleTranslator::makeName(const std::string& text)
{
    Name name{text, nullptr};
    // Escaping makes characters such as a dot in a name match themselves; an empty text keeps a
    // null expression.
    if (!text.empty())
        name.regex = std::make_unique<TRegex>(TRegex::Escape(text), TRegex::Caseless);
    return name;
}

bool TDateLocaleTranslator::found(const Name& name, std::string_view text, TRegexMatch* match)
{
    if (!name.regex)
        return false;
    return match ? name.regex->Match(text, *match) : name.regex->Matches(text);
}

bool TDateLocaleTranslator::HasLocalAmPm(std::string_view text) const
{
    return found(AmPmNames_[0], text) || found(AmPmNames_[1], text);
}

std::string TDateLocaleTranslator::TranslateAmPm(std::string_view text) const
{
    std::string out(text);
    TRegexMatch match;
    // AM is replaced first and PM is then sought in the already changed text, with the match
    // object reused between the two.
    if (found(AmPmNames_[0], out, &match))
        out = replaced(out, match, "AM");
    if (found(AmPmNames_[1], out, &match))
        out = replaced(out, match, "PM");
    return out;
}

bool TDateLocaleTranslator::HasLocalMonthName(std::string_view text) const
{
    for (std::size_t m = 0; m < 12; ++m) {
        if (found(LongMonths_[m], text) || found(ShortMonths_[m], text))
            return true;
    }
    return false;
}

std::string TDateLocaleTranslator::TranslateMonthNames(std::string_view text) const
{
    // Full names first: a short name inside a full one ("Mär" in "März") would
    // leave the rest of the full name behind.
    TRegexMatch match;
    for (const auto* names : {&LongMonths_, &ShortMonths_}) {
        for (std::size_t m = 0; m < 12; ++m) {
            if (found((*names)[m], text, &match))
                return replaced(text, match, kEnglishMonths[m]);
        }
    }
    return std::string(text);
}

std::string TDateLocaleTranslator::MonthNamesToNumbers(std::string_view text) const
{
    // The English names are tried in month order, not by position in the text, so only the first
    // month in that order found anywhere becomes its number: "mar 2021" becomes "3 2021".
    std::string out = LowerAscii(TranslateMonthNames(text));
    for (std::size_t m = 0; m < 12; ++m) {
        const std::size_t at = out.find(kEnglishMonths[m]);
        if (at != std::string::npos)
            return out.replace(at, kEnglishMonths[m].size(), std::to_string(m + 1));
    }
    return out;
}

int TDateLocaleTranslator::MonthNumber(std::string_view name) const
{
    name = valuetext::Trim(name);
    TRegexMatch match;
    for (const auto* names : {&LongMonths_, &ShortMonths_}) {
        for (std::size_t m = 0; m < 12; ++m) {
            // A local name counts only when its match spans the whole trimmed text, so a name
            // merely contained in it gives no month.
            if (found((*names)[m], name, &match) && match[0].offset == 0 && match[0].length == name.size())
                return static_cast<int>(m) + 1;
        }
    }
    const std::string lower = LowerAscii(name);
    for (std::size_t m = 0; m < 12; ++m) {
        if (lower == kEnglishMonths[m] || lower == kEnglishFullMonths[m])
            return static_cast<int>(m) + 1;
    }
    return lower == "sept" ? 9 : 0;
}

} // namespace tarnwick
