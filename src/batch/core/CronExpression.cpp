/*
 * Parses a five-field cron line, or an @ shorthand, into bit sets of allowed minutes, hours, days,
 * months and weekdays. NextRun then walks local days forward and, on a matching day, tries its
 * hours and minutes in order. Parse folds weekday 7 into 0 and records whether the day-of-month
 * and day-of-week fields began with *. DayMatches uses that to choose between cron's "and" and
 * "or" rules. @reboot parses but never has a next run.
 */
#include "batch/core/CronExpression.h"

#include "platform/Exception.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace tarnwick {

namespace {

// Month names map to 1 to 12 (base 1) and day names to 0 to 6 (base 0) through the nameBase passed
// in.
const char* const kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

bool ParseNumber(const std::string& text, const char* const* names, int nameCount, int nameBase, int& value)
{
    // Digit text is read as a number at most four digits long, so stoi cannot overflow; the caller
    // checks the range. Other text must equal one of the names in any letter case; with no names,
    // only digits pass.
    if (text.empty())
        return false;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stoi(text);
        return true;
    }
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < nameCount; ++i)
        if (lower == names[i]) {
            value = i + nameBase;
            return true;
        }
    return false;
}

// Sets the bits of one field; false when the field is malformed or out of range.
template <size_t N>
bool ParseField(const std::string& field, int low, int high, const char* const* names, int nameCount, int nameBase,
                std::bitset<N>& bits)
{
    std::stringstream items(field);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
        // Each comma item is a, a-b or *, each with an optional /step. A lone value with a step
        // runs to the field's top, so 5/15 in minutes gives 5, 20, 35, 50.
        int step = 1;
        const auto slash = item.find('/');
        if (slash != std::string::npos) {
            if (!ParseNumber(item.substr(slash + 1), nullptr, 0, 0, step) || step < 1)
                return false;
            item = item.substr(0, slash);
        }
        int first = low, last = high;
        if (item != "*") {
            const auto dash = item.find('-');
            if (!ParseNumber(item.substr(0, dash), names, nameCount, nameBase, first))
                return false;
            if (dash != std::string::npos) {
                if (!ParseNumber(item.substr(dash + 1), names, nameCount, nameBase, last))
                    return false;
            } else {
                last = slash != std::string::npos ? high : first;
            }
        }
        // Reversed ranges such as 5-2 are refused, not wrapped around.
        if (first < low || last > high || first > last)
            return false;
        for (int v = first; v <= last; v += step)
            bits.set(static_cast<size_t>(v));
        any = true;
    }
    // getline drops an empty final item, so a trailing comma is checked separately. An empty item
    // in the middle, as in 1,,2, already fails in ParseNumber.
    return any && field.back() != ',';
}

std::string Expand(const std::string& text)
{
    static const std::pair<const char*, const char*> shorthands[] = {
        {"@yearly", "0 0 1 1 *"}, {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"},
        {"@weekly", "0 0 * * 0"}, {"@daily", "0 0 * * *"},    {"@midnight", "0 0 * * *"},
        {"@hourly", "0 * * * *"},
    };
    for (const auto& [name, expansion] : shorthands)
        if (text == name)
            return expansion;
    return text;
}

} // namespace

TCronExpression TCronExpression::Parse(const std::string& text)
{
    TCronExpression expression;
    std::stringstream stream(text);
    std::vector<std::string> fields;
    // Fields are split on any whitespace, so repeated spaces or tabs between them are accepted.
    for (std::string field; stream >> field;)
        fields.push_back(field);
    if (fields.size() == 1 && fields[0] == "@reboot") {
        expression.atReboot_ = true;
        return expression;
    }
    // Any other single word must be a known shorthand. Expand returns unknown words unchanged,
    // which is how they are caught.
    if (fields.size() == 1) {
        const std::string expanded = Expand(fields[0]);
        if (expanded == fields[0])
            throw Exception("Not a cron schedule: " + text);
        return Parse(expanded);
    }
    // Eight bits, because weekday 7 is accepted as Sunday as well; the loop below folds it into
    // bit 0.
    std::bitset<8> weekdays;
    const bool ok = fields.size() == 5 && ParseField(fields[0], 0, 59, nullptr, 0, 0, expression.minutes_) &&
                    ParseField(fields[1], 0, 23, nullptr, 0, 0, expression.hours_) &&
                    ParseField(fields[2], 1, 31, nullptr, 0, 0, expression.days_) &&
                    ParseField(fields[3], 1, 12, kMonthNames, 12, 1, expression.months_) &&
                    ParseField(fields[4], 0, 7, kDayNames, 7, 0, weekdays);
    if (!ok)
        throw Exception("Not a cron schedule: " + text);
    for (int d = 0; d < 7; ++d)
        expression.weekdays_[d] = weekdays[d] || (d == 0 && weekdays[7]);
    expression.anyDay_ = fields[2][0] == '*';
    expression.anyWeekday_ = fields[4][0] == '*';
    return expression;
}

bool TCronExpression::DayMatches(int day, int weekday) const
{
    // Both fields restricted: either one suffices, as cron does it.
    if (anyDay_ || anyWeekday_)
        return days_[day] && weekdays_[weekday];
    // For example, with 1 in the day field and 1 in the weekday field, the task runs on the 1st of
    // each month and on every Monday.
    return days_[day] || weekdays_[weekday];
}

std::optional<std::time_t> TCronExpression::NextRun(std::time_t after, int year) const
{
    // Walks forward one day at a time from the day of after. A nonzero year limits matches to that
    // year and stops once past it. The first matching minute strictly after after is returned,
    // with seconds set to zero.
    if (atReboot_)
        return std::nullopt;
    std::tm start {};
    localtime_r(&after, &start);
    int fromHour = start.tm_hour;
    // On the first day the search starts at the next minute. A value of 60 gives that hour no
    // minutes, and the next hour starts from 0.
    int fromMinute = start.tm_min + 1;
    // Eight years cover every day that comes at all (29 February skips 2100).
    for (int offset = 0; offset < 366 * 8 + 2; ++offset) {
        std::tm day {};
        day.tm_year = start.tm_year;
        day.tm_mon = start.tm_mon;
        day.tm_mday = start.tm_mday + offset;
        // Noon with tm_isdst -1 lets mktime normalise a day past the month's end, such as the 35th
        // of a 31-day month to the 4th of the next, without a daylight-saving shift moving the
        // date.
        day.tm_hour = 12;
        day.tm_isdst = -1;
        std::mktime(&day);
        if (year != 0 && day.tm_year + 1900 > year)
            return std::nullopt;
        const bool dayFits = (year == 0 || day.tm_year + 1900 == year) && months_[day.tm_mon + 1] &&
                             DayMatches(day.tm_mday, day.tm_wday);
        if (dayFits) {
            for (int h = offset == 0 ? fromHour : 0; h < 24; ++h) {
                if (!hours_[h])
                    continue;
                for (int m = (offset == 0 && h == fromHour) ? fromMinute : 0; m < 60; ++m) {
                    if (!minutes_[m])
                        continue;
                    std::tm when = day;
                    when.tm_hour = h;
                    when.tm_min = m;
                    when.tm_sec = 0;
                    when.tm_isdst = -1;
                    const std::time_t result = std::mktime(&when);
                    // Only a time strictly after after is returned; otherwise the next allowed
                    // minute is tried.
                    if (result > after)
                        return result;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace tarnwick
