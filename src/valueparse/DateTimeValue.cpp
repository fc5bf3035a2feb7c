/*
 * Range checks, text output and spreadsheet-serial conversion for TDateTime; FromSerial hands
 * civilFromDays a day count from 1970-01-01, shifting the serial by the 25569 days between the two
 * origins.
 */
#include "valueparse/DateTimeValue.h"

#include "platform/Exception.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {
namespace {

// 1900 is not a leap year, 2000 is.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

} // namespace

bool TDateTime::HasValidDate() const
{
    // Month is range-checked before daysInMonth indexes its table, which the && short-circuit
    // relies on.
    return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= daysInMonth(Year, Month);
}

bool TDateTime::HasValidTime() const
{
    return Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 && Microsecond >= 0
           && Microsecond <= 999999;
}

void TDateTime::Validate() const
{
    // The date is checked first, so a value wrong in both throws the date message.
    if (!HasValidDate())
        throw Exception("Invalid argument to date encode");
    if (!HasValidTime())
        throw Exception("Invalid argument to time encode");
}

std::string TDateTime::ToText() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06d", Year, Month, Day, Hour, Minute, Second,
                  Microsecond);
    return buffer;
}

std::optional<TDateTime> TDateTime::FromSerial(double serial)
{
    // 30 December 1899 is day -25569 counted from 1970-01-01.
    constexpr double kFirst = -693593.0;   // 0001-01-01
    constexpr double kLast = 2958466.0;    // 10000-01-01
    if (!std::isfinite(serial) || serial < kFirst || serial >= kLast)
        return std::nullopt;
    long long days = static_cast<long long>(std::floor(serial));
    // Example: serial 1.5 gives days 1 and ms 43200000, which is 12:00 on 31 December 1899.
    long long ms = std::llround((serial - static_cast<double>(days)) * 86400000.0);
    // A fraction that rounds up to a full day, such as 0.999999999999, moves to midnight of the
    // next day.
    if (ms >= 86400000) {
        ++days;
        ms -= 86400000;
    }
    TDateTime t;
    civilFromDays(days - 25569, t.Year, t.Month, t.Day);
    // Rounding can carry a serial just below kLast into year 10000, which the range test alone
    // does not exclude.
    if (t.Year > 9999)
        return std::nullopt;
    t.Hour = static_cast<int>(ms / 3600000);
    t.Minute = static_cast<int>(ms / 60000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    // Only milliseconds come from the serial, so the last three microsecond digits are always
    // zero.
    t.Microsecond = static_cast<int>(ms % 1000) * 1000;
    return t;
}

} // namespace tarnwick
