#pragma once
// The process's C library locale (LC_NUMERIC, LC_TIME) standing in for the
// user's locale settings. Read once on first use; tests that switch the locale
// call reload() afterwards.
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
    std::string languageName;   // e.g. "de_DE"

    static const LocaleSettings& current();
    // Re-reads the settings from the process locale (after setlocale).
    static void reload();
};

} // namespace tarnwick::platform
