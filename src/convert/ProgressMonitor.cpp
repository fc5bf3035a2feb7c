/*
 * Formats a duration as hours, minutes and rounded seconds.
 */
#include "convert/ProgressMonitor.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {

std::string FormatElapsed(double milliseconds)
{
    // Negative and NaN inputs both fail this test and show as 00:00:00.
    if (!(milliseconds > 0))
        milliseconds = 0;
    const auto whole = static_cast<std::int64_t>(milliseconds);
    const std::int64_t hours = whole / 3600000;
    const std::int64_t minutes = whole % 3600000 / 60000;
    // Example: 3725400 ms gives 1 h, 2 min and a rest of 5400 ms, shown as 01:02:05.
    const double rest = milliseconds - static_cast<double>(hours * 3600000 + minutes * 60000);
    // Ties go to the even second, so 59.5 s or more shows as 60.
    const auto seconds = static_cast<std::int64_t>(std::nearbyint(rest / 1000.0));
    char text[64];
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return text;
}

} // namespace tarnwick
