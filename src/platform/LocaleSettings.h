#pragma once
// The user's locale settings: the C library locales that the environment names
// for LC_NUMERIC and LC_TIME (LC_ALL, then the category, then LANG), read once
// on first use. The process's global locale is never changed, so printing with
// the C library (snprintf of numbers) keeps its decimal point.
#include <array>
#include <string>

namespace tarnwick::platform {

struct LocaleSettings {
    std::string decimalSeparator = ".";
    std::string thousandSeparator;
    std::string timeSeparator = ":";
    std::string dateSeparator = "/";
    std::string amDesignator;   // may be empty: then the locale has none
    std::string pmDesignator;
    std::array<std::string, 12> longMonthNames;
    std::array<std::string, 12> shortMonthNames;
    std::array<std::string, 7> longDayNames;   // Sunday first
    std::array<std::string, 7> shortDayNames;
    std::string languageName;   // the LC_TIME locale's name, e.g. "de_DE.UTF-8"

    static const LocaleSettings& current();
    // Replaces the settings with those of the named locale for both categories
    // (tests set a locale this way); an empty name reads the environment again.
    // False, with the "C" settings in place, when the locale is not installed.
    static bool reload(const std::string& localeName = "");
};

} // namespace tarnwick::platform
