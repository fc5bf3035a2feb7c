#pragma once
// The locale's AM/PM designators and month names, and their English spellings,
// so that dates written in the user's language reach the database in a form its
// conversion templates read. A locale that has no designators (German, French)
// or no month name gives empty texts: those are ignored, never "found".
#include "platform/LocaleSettings.h"
#include "valueparse/Regex.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class TDateLocaleTranslator {
public:
    // From the process locale as it is now.
    TDateLocaleTranslator();
    explicit TDateLocaleTranslator(const platform::LocaleSettings& settings);
    ~TDateLocaleTranslator();

    // Names are compared without regard to case; a replacement changes the first occurrence only.
    bool HasLocalAmPm(std::string_view text) const;
    std::string TranslateAmPm(std::string_view text) const;
    bool HasLocalMonthName(std::string_view text) const;
    // The first local month name found (the full name before the short one) becomes
    // the English short name ("jan" ... "dec"); one name per text is translated.
    std::string TranslateMonthNames(std::string_view text) const;
    // TranslateMonthNames, then the English short name becomes the month number (1 to 12).
    std::string MonthNamesToNumbers(std::string_view text) const;
    // The month (1 to 12) that the whole text names, locally or in English
    // (short name, full name, "sept"); 0 when it names none.
    int MonthNumber(std::string_view name) const;

    const std::string& AmText() const { return AmPm_[0]; }
    const std::string& PmText() const { return AmPm_[1]; }

private:
    struct Name {
        std::string text;
        std::unique_ptr<TRegex> regex;   // none for an empty name
    };
    static Name makeName(const std::string& text);
    static bool found(const Name& name, std::string_view text, TRegexMatch* match = nullptr);

    std::array<std::string, 2> AmPm_;
    std::array<Name, 2> AmPmNames_;
    std::array<Name, 12> LongMonths_;
    std::array<Name, 12> ShortMonths_;
};

} // namespace tarnwick
