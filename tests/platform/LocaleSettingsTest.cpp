// The user's locale comes from the environment, category by category, without
// switching the process locale that printing uses.
#include "platform/LocaleSettings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

using tarnwick::platform::LocaleSettings;

namespace {

// Asks for the locale through newlocale, which leaves the process locale alone, and frees it at
// once. The tests skip when a locale they need is missing.
bool installed(const char* name)
{
    const locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale)
        freelocale(locale);
    return locale != nullptr;
}

// Sets the locale variables for one test; restores them and the settings after.
class LocaleEnvironment {
public:
    // Each variable is saved and then unset, so only what a test sets reaches reload.
    LocaleEnvironment()
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        // Reloading "C" keeps current() from carrying a test's locale into later tests.
        LocaleSettings::reload("C");
    }
    void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    // These are the variables the cases set, LC_ALL included.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(LocaleSettings, EachCategoryIsReadFromTheEnvironment)
{
    if (!installed("de_DE.UTF-8") || !installed("fr_FR.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 and fr_FR.UTF-8 are not installed";
    struct Case {
        const char* allValue;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* decimal;
        const char* march;
    };
    // Each row sets the variables that are not null and gives the decimal separator and the third
    // long month name expected. A category variable wins over LANG for its own category only, and
    // LANG alone sets both categories.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ".", "March"},
        {nullptr, "de_DE.UTF-8", nullptr, "C.UTF-8", ",", "March"},
        {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", ".", "M\xC3\xA4rz"},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", ",", "mars"},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", nullptr, ".", "March"},   // LC_ALL comes first
        {nullptr, "xx_NO.SUCH", nullptr, nullptr, ".", "March"},       // not installed: C
    };
    for (const Case& c : cases) {
        LocaleEnvironment environment;
        const std::pair<const char*, const char*> values[] = {
            {"LC_ALL", c.allValue}, {"LC_NUMERIC", c.numeric}, {"LC_TIME", c.time}, {"LANG", c.lang}};
        for (const auto& [name, value] : values)
            if (value)
                environment.Set(name, value);
        LocaleSettings::reload();
        const LocaleSettings& settings = LocaleSettings::current();
        const std::string label = std::string(c.numeric ? c.numeric : "-") + " " + (c.time ? c.time : "-") + " " +
                                  (c.lang ? c.lang : "-");
        EXPECT_EQ(settings.decimalSeparator, c.decimal) << label;
        // Month names are 0-based, so index 2 is March.
        EXPECT_EQ(settings.longMonthNames[2], c.march) << label;
    }
}

TEST(LocaleSettings, ReadingTheUserLocaleLeavesPrintingAlone)
{
    if (!installed("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    LocaleEnvironment environment;
    environment.Set("LC_NUMERIC", "de_DE.UTF-8");
    LocaleSettings::reload();
    EXPECT_EQ(LocaleSettings::current().decimalSeparator, ",");
    // Reading de_DE for the settings leaves the process's LC_NUMERIC at "C", so printf still
    // prints a point.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 1.25);
    EXPECT_STREQ(printed, "1.25");
}

TEST(LocaleSettings, ANamedLocaleThatIsNotInstalledGivesTheCSettings)
{
    // A name that is not installed makes reload return false, and the C values are used in its
    // place.
    EXPECT_FALSE(LocaleSettings::reload("xx_NO.SUCH"));
    EXPECT_EQ(LocaleSettings::current().decimalSeparator, ".");
    EXPECT_EQ(LocaleSettings::current().shortMonthNames[0], "Jan");
    EXPECT_TRUE(LocaleSettings::reload("C"));
}

} // namespace
