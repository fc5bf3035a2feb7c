#include "platform/LocaleSettings.h"

#include <clocale>
#include <langinfo.h>
#include <memory>
#include <mutex>

namespace tarnwick::platform {
namespace {

std::string info(nl_item item)
{
    const char* text = nl_langinfo(item);
    return text ? std::string(text) : std::string();
}

// The first character between two time fields of the locale's time format.
std::string timeSeparatorFrom(const std::string& format)
{
    for (std::size_t i = 0; i + 2 < format.size(); ++i) {
        if (format[i] == '%' && (format[i + 1] == 'H' || format[i + 1] == 'I' || format[i + 1] == 'M')) {
            const char next = format[i + 2];
            if (next != '%' && next != ' ')
                return std::string(1, next);
        }
    }
    return ":";
}

std::string dateSeparatorFrom(const std::string& format)
{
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

LocaleSettings read()
{
    LocaleSettings s;
    s.decimalSeparator = info(RADIXCHAR);
    if (s.decimalSeparator.empty())
        s.decimalSeparator = ".";
    s.thousandSeparator = info(THOUSEP);
    s.timeSeparator = timeSeparatorFrom(info(T_FMT));
    s.dateSeparator = dateSeparatorFrom(info(D_FMT));
    s.amDesignator = info(AM_STR);
    s.pmDesignator = info(PM_STR);
    for (int m = 0; m < 12; ++m) {
        s.longMonthNames[m] = info(static_cast<nl_item>(MON_1 + m));
        s.shortMonthNames[m] = info(static_cast<nl_item>(ABMON_1 + m));
    }
    for (int d = 0; d < 7; ++d) {
        s.longDayNames[d] = info(static_cast<nl_item>(DAY_1 + d));
        s.shortDayNames[d] = info(static_cast<nl_item>(ABDAY_1 + d));
    }
    const char* name = std::setlocale(LC_TIME, nullptr);
    s.languageName = name ? name : "C";
    return s;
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
    std::lock_guard lock(guard());
    if (!slot())
        slot() = std::make_unique<LocaleSettings>(read());
    return *slot();
}

void LocaleSettings::reload()
{
    std::lock_guard lock(guard());
    // Assign in place so references handed out by current() stay valid.
    if (slot())
        *slot() = read();
    else
        slot() = std::make_unique<LocaleSettings>(read());
}

} // namespace tarnwick::platform
