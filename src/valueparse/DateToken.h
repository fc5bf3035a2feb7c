#pragma once

namespace tarnwick {

// What a capture group of a format's expression holds.
enum class TDateToken {
    None, Year4, Year2, Century, Month, MonthName, Day, Hour, Minute, Second, Fraction, AmPm,
    TimeZone, TimeZoneHour, TimeZoneMinute,
    ZoneName   // GMT, UTC or Z
};

} // namespace tarnwick
