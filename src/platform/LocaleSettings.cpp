/*
 * Collects the number and date/time conventions of the C library locales through private locale_t
 * handles, so the process's global locale is never changed. read() opens one handle each for
 * LC_NUMERIC and LC_TIME, falling back to a "C" handle for any category that is not installed. It
 * then copies the separators, AM/PM texts and month and day names into a LocaleSettings. current()
 * builds that object lazily from the environment. reload() replaces its contents under the same
 * mutex, so a reference taken earlier points at the new values.
 */
#include "platform/LocaleSettings.h"

#include "platform/TextCodec.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <mutex>

namespace tarnwick::platform {
namespace {

// The locale name the environment gives a category, as setlocale(category, "")
// would pick it.
std::string environmentLocale(const char* category)
{
    // Same precedence as setlocale: LC_ALL overrides the category variable, which overrides LANG.
    // An unset or empty variable is skipped.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    // With nothing set, the category uses the "C" locale.
    return "C";
}

// One category's locale; null when it is not installed.
class CategoryLocale {
public:
    // Passing a null base locale makes newlocale build a fresh locale for just the masked
    // categories. A name that is not installed leaves handle_ null.
    CategoryLocale(int mask, const std::string& name) : handle_(newlocale(mask, name.c_str(), nullptr)) {}
    ~CategoryLocale()
    {
        if (handle_)
            freelocale(handle_);
    }
    CategoryLocale(const CategoryLocale&) = delete;
    CategoryLocale& operator=(const CategoryLocale&) = delete;

    bool Valid() const { return handle_ != nullptr; }

    // Only on a valid locale. The text in UTF-8; a locale of another code page gives Latin-1 names.
    std::string info(nl_item item) const
    {
        // nl_langinfo_l reads from this handle, not from the global locale.
        const char* text = nl_langinfo_l(item, handle_);
        return text ? decodeUtf8OrWindows1252(text) : std::string();
    }

private:
    locale_t handle_;
};

// The first character between two time fields of the locale's time format.
std::string timeSeparatorFrom(const std::string& format)
{
    // The bound keeps format[i + 2] inside the string. For "%H:%M:%S" the match is at i = 0, and
    // ':' is returned.
    for (std::size_t i = 0; i + 2 < format.size(); ++i) {
        if (format[i] == '%' && (format[i + 1] == 'H' || format[i + 1] == 'I' || format[i + 1] == 'M')) {
            const char next = format[i + 2];
            // A following '%' ("%H%M") or a space ("%I %p") means no separator sits there, so the
            // scan moves on to the next field.
            if (next != '%' && next != ' ')
                return std::string(1, next);
        }
    }
    // Used when the format has no usable separator, e.g. "%T" or an empty string.
    return ":";
}

std::string dateSeparatorFrom(const std::string& format)
{
    // Same scan over day, month and year fields. "%d.%m.%Y" gives "." and "%m/%d/%y" gives "/".
    for (std::size_t i = 0; i + 2 < format.size(); ++i) {
        if (format[i] == '%' && (format[i + 1] == 'd' || format[i + 1] == 'm' || format[i + 1] == 'y' ||
                                 format[i + 1] == 'Y')) {
            const char next = format[i + 2];
            if (next != '%' && next != ' ')
                return std::string(1, next);
        }
    }
    return "/";
}

// The "C" locale when a name is not installed; `valid` tells which.
LocaleSettings read(const std::string& numericName, const std::string& timeName, bool& valid)
{
    const CategoryLocale numeric(LC_NUMERIC_MASK, numericName);
    const CategoryLocale time(LC_TIME_MASK, timeName);
    // Tells the caller whether both named locales exist, even though the settings are still filled
    // in below.
    valid = numeric.Valid() && time.Valid();
    // Always opened, because either category may need it independently.
    const CategoryLocale fallback(LC_NUMERIC_MASK | LC_TIME_MASK, "C");
    // Each category falls back on its own: a valid numeric locale with a missing time locale still
    // gives its decimal separator.
    const CategoryLocale& n = numeric.Valid() ? numeric : fallback;
    const CategoryLocale& t = time.Valid() ? time : fallback;

    LocaleSettings s;
    s.decimalSeparator = n.info(RADIXCHAR);
    // Keeps the struct's "." default when the locale reports no radix character.
    if (s.decimalSeparator.empty())
        s.decimalSeparator = ".";
    s.thousandSeparator = n.info(THOUSEP);
    s.timeSeparator = timeSeparatorFrom(t.info(T_FMT));
    s.dateSeparator = dateSeparatorFrom(t.info(D_FMT));
    s.amDesignator = t.info(AM_STR);
    s.pmDesignator = t.info(PM_STR);
    // Steps from MON_1 and ABMON_1 to reach all twelve months; the day loop below does the same
    // from DAY_1 and ABDAY_1.
    for (int m = 0; m < 12; ++m) {
        s.longMonthNames[m] = t.info(static_cast<nl_item>(MON_1 + m));
        s.shortMonthNames[m] = t.info(static_cast<nl_item>(ABMON_1 + m));
    }
    for (int d = 0; d < 7; ++d) {
        s.longDayNames[d] = t.info(static_cast<nl_item>(DAY_1 + d));
        s.shortDayNames[d] = t.info(static_cast<nl_item>(ABDAY_1 + d));
    }
    // Names the time locale only when it opened; otherwise it names the fallback.
    s.languageName = time.Valid() ? timeName : "C";
    return s;
}

LocaleSettings read(const std::string& localeName, bool& valid)
{
    // An empty name resolves each category from the environment separately, so LC_NUMERIC and
    // LC_TIME may name different locales.
    if (localeName.empty())
        return read(environmentLocale("LC_NUMERIC"), environmentLocale("LC_TIME"), valid);
    return read(localeName, localeName, valid);
}

std::mutex& guard()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<LocaleSettings>& slot()
{
    static std::unique_ptr<LocaleSettings> settings;
    return settings;
}

} // namespace

const LocaleSettings& LocaleSettings::current()
{
    // The lock covers both the lazy creation and the read of the pointer, so two first callers
    // cannot both build the settings.
    std::lock_guard lock(guard());
    if (!slot()) {
        bool valid = false;
        // Validity is ignored here: a missing locale just yields the "C" values.
        slot() = std::make_unique<LocaleSettings>(read("", valid));
    }
    return *slot();
}

bool LocaleSettings::reload(const std::string& localeName)
{
    bool valid = false;
    // The locale queries run before the lock is taken, so current() callers are not held up by
    // them.
    LocaleSettings settings = read(localeName, valid);
    std::lock_guard lock(guard());
    // Assign in place so references handed out by current() stay valid.
    if (slot())
        *slot() = std::move(settings);
    else
        slot() = std::make_unique<LocaleSettings>(std::move(settings));
    // Reports whether both categories opened; the settings are replaced either way.
    return valid;
}

} // namespace tarnwick::platform
