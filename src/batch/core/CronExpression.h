#pragma once
// A five-field cron schedule (minute, hour, day of month, month, day of week,
// with lists, ranges, steps and English names) or one of the "@" shorthands,
// and the next time it fires in local time.
#include <bitset>
#include <ctime>
#include <optional>
#include <string>

namespace tarnwick {

class TCronExpression {
public:
    // Throws Exception("Not a cron schedule: <text>") when the text is not one.
    static TCronExpression Parse(const std::string& text);

    // The first minute strictly after `after` that the schedule fires, limited to
    // `year` when not 0; none for "@reboot" or a day that never comes.
    std::optional<std::time_t> NextRun(std::time_t after, int year = 0) const;

private:
    std::bitset<60> minutes_;
    std::bitset<24> hours_;
    std::bitset<32> days_;
    std::bitset<13> months_;
    std::bitset<7> weekdays_;
    bool anyDay_ = false;       // day-of-month field starts with "*"
    bool anyWeekday_ = false;   // day-of-week field starts with "*"
    bool atReboot_ = false;

    bool DayMatches(int day, int weekday) const;
};

} // namespace tarnwick
