/*
 * Reads a steady clock for millisecond ticks that only measure intervals, and the system clock for
 * local wall-time stamps with milliseconds.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tarnwick::platform {

std::uint64_t tickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string localTimeStamp(const std::string& sep)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The milliseconds within the current second: 5.437 s past a second boundary gives 437.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[96];
    // Fields are zero-padded, and the separator stands between hours, minutes, seconds and
    // milliseconds, so "." gives hh.mm.ss.zzz.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d%s%02d%s%02d%s%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, sep.c_str(), local.tm_min, sep.c_str(),
                  local.tm_sec, sep.c_str(), static_cast<int>(millis));
    return buffer;
}

} // namespace tarnwick::platform
