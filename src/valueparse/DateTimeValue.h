#pragma once
// A calendar date and time of day, as read from a date text. Kept as parts (not
// a floating-point day count) so that microseconds survive exactly.
#include <optional>
#include <string>

namespace tarnwick {

struct TDateTime {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Microsecond = 0;

    int Millisecond() const { return Microsecond / 1000; }
    bool operator==(const TDateTime&) const = default;

    // Throws Exception("Invalid argument to date encode") or ("... time encode")
    // for a part out of range (month 13, 30 February, hour 24).
    void Validate() const;
    // Whether Validate passes.
    bool IsValid() const { return HasValidDate() && HasValidTime(); }
    bool HasValidDate() const;
    bool HasValidTime() const;
    // "yyyy-mm-dd hh:mi:ss.ffffff"
    std::string ToText() const;

    // A spreadsheet serial: whole days since 30 December 1899, the fraction the
    // time of day (rounded to the millisecond). Empty when outside years 1 to 9999.
    static std::optional<TDateTime> FromSerial(double serial);
};

} // namespace tarnwick
