/*
 * Builds cron schedules from simple choices and keeps tasks as crontab lines that end in an
 * encoded marker. Add, Delete and List each read the whole crontab through the crontab command.
 * Add and Delete then write the whole text back, so lines without our marker stay as they were. A
 * task line is the schedule, the run command escaped for cron, and the marker holding id, creator,
 * program, the optional year and the name. ParseLine rebuilds a task from that marker and the
 * schedule fields. The run command leaves the output and exit code in files named by the task id,
 * which LastRun reads and Add and Delete remove.
 */
#include "batch/core/CrontabStore.h"

#include "batch/core/BatchOptions.h"
#include "batch/core/CronExpression.h"
#include "platform/Exception.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The leading and trailing blanks make the marker a separate shell comment after the command; what
// follows it is blank-separated key=value pairs.
const std::string kMarker = " # tarnwick-task ";

void CheckClock(int hour, int minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw Exception("Please enter a time of day between 00:00 and 23:59.");
}

// Marker values hold no blank, no "%" (cron's line break) and no control
// character: those, and the backslash, are written as "\xNN".
std::string EncodeValue(const std::string& text)
{
    // Each such byte becomes four characters, e.g. "a b" gives "a\x20b"; bytes from 0x80 upward
    // pass unchanged, so UTF-8 text stays readable.
    std::string out;
    for (unsigned char c : text) {
        if (c <= ' ' || c == '%' || c == '\\' || c == 0x7f) {
            char buffer[5];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string DecodeValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by "x" and at least two more characters is decoded, as two hex
        // digits; any other backslash is kept.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CurrentUser()
{
    const passwd* entry = getpwuid(getuid());
    // With no passwd entry for the user, the numeric user id stands as the creator.
    return entry ? entry->pw_name : std::to_string(getuid());
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    // getline drops each newline; JoinLines puts one after every line, so a last line without one
    // gains it when written back.
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

std::string CronEscapeCommand(const std::string& command)
{
    // Within single quotes the "%" is written outside them ('\%'), so that no
    // backslash of a name can stand right before cron's escape.
    std::string out;
    // Tracks single quotes only: inside double quotes a "%" still counts as outside, e.g. "$(date
    // +%Y)" gets "\%Y".
    bool quoted = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '%') {
            // Example: a'%b becomes a''\%'b, closing the quote, escaping the % outside it and
            // opening a new quote.
            out += quoted ? "'\\%'" : "\\%";
        } else if (!quoted && c == '\\' && i + 1 < command.size()) {
            out += c;
            out += command[++i];
        } else {
            if (c == '\'')
                quoted = !quoted;
            out += c;
        }
    }
    return out;
}

TTaskSchedule TTaskSchedule::Once(int year, int month, int day, int hour, int minute)
{
    CheckClock(hour, minute);
    // Only ranges are checked, not the month's length; the weekday field is "*", so the date alone
    // picks the day.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        throw Exception("Please enter a valid date.");
    // Fields are minute, hour, day, month and weekday, e.g. 9:30 on day 5 of month 3 gives "30 9 5
    // 3 *"; the year is kept apart for CrontabLine and NextRun.
    return {std::to_string(minute) + " " + std::to_string(hour) + " " + std::to_string(day) + " " + std::to_string(month) + " *", year};
}

TTaskSchedule TTaskSchedule::Daily(int hour, int minute)
{
    CheckClock(hour, minute);
    return {std::to_string(minute) + " " + std::to_string(hour) + " * * *", 0};
}

TTaskSchedule TTaskSchedule::Weekly(const std::vector<int>& days, int hour, int minute)
{
    CheckClock(hour, minute);
    std::string list;
    for (int day : days) {
        if (day < 0 || day > 6)
            throw Exception("Please choose the days of the week.");
        list += (list.empty() ? "" : ",") + std::to_string(day);
    }
    if (list.empty())
        throw Exception("Please choose the days of the week.");
    return {std::to_string(minute) + " " + std::to_string(hour) + " * * " + list, 0};
}

TTaskSchedule TTaskSchedule::Monthly(int day, int hour, int minute)
{
    CheckClock(hour, minute);
    if (day < 1 || day > 31)
        throw Exception("Please enter a day of the month between 1 and 31.");
    return {std::to_string(minute) + " " + std::to_string(hour) + " " + std::to_string(day) + " * *", 0};
}

TTaskSchedule TTaskSchedule::EveryMinutes(int minutes)
{
    if (minutes >= 1 && minutes <= 59)
        return {minutes == 1 ? "* * * * *" : "*/" + std::to_string(minutes) + " * * * *", 0};
    if (minutes >= 60 && minutes % 60 == 0 && 24 % (minutes / 60) == 0)
        return {minutes == 60 ? "0 * * * *" : "0 */" + std::to_string(minutes / 60) + " * * *", 0};
    throw Exception("Please enter 1 to 59 minutes, or whole hours that divide a day.");
}

TTaskSchedule TTaskSchedule::Cron(const std::string& expression)
{
    // A line break would split the crontab line, and cron turns "%" into one, so both are refused
    // before parsing.
    if (HasLineBreak(expression) || expression.find('%') != std::string::npos)
        throw Exception("Not a cron schedule: " + expression);
    // Called only for its check, which throws on a bad schedule.
    TCronExpression::Parse(expression);
    std::stringstream stream(expression);
    std::string normal;
    // Fields are joined again with single blanks, so "0  9 * * *" is kept as "0 9 * * *".
    for (std::string field; stream >> field;)
        normal += (normal.empty() ? "" : " ") + field;
    return {normal, 0};
}

std::string TTaskSchedule::Describe() const
{
    return Year ? Expression + " in " + std::to_string(Year) : Expression;
}

TCrontabStore::TCrontabStore(std::string statusFolder) : statusFolder_(std::move(statusFolder))
{
    // Creates missing parent folders as well; std::filesystem throws when it cannot.
    std::filesystem::create_directories(statusFolder_);
}

std::string TCrontabStore::StatusFile(const std::string& id) const
{
    return statusFolder_ + "/" + id + ".status";
}

std::string TCrontabStore::OutputFile(const std::string& id) const
{
    return statusFolder_ + "/" + id + ".out";
}

std::string TCrontabStore::RunCommand(const TScheduledTask& task) const
{
    // Output and errors go to the output file; "echo $?" then writes the program's exit code, so
    // the status file is written only after the program ends.
    return ShellQuote(task.Program) + " >" + ShellQuote(OutputFile(task.Id)) + " 2>&1; echo $? >" +
           ShellQuote(StatusFile(task.Id));
}

std::string TCrontabStore::CrontabLine(const TScheduledTask& task) const
{
    std::string command = RunCommand(task);
    // Cron has no year: a single run is kept from recurring by its year.
    if (task.Schedule.Year)
        command = "[ \"$(date +%Y)\" != " + std::to_string(task.Schedule.Year) + " ] || { " + command + "; }";
    // Encoded values hold no blank, so each pair stays one word for ParseLine; the id is written
    // as it is.
    std::string marker = kMarker + "id=" + task.Id + " by=" + EncodeValue(task.Creator) +
                         " prog=" + EncodeValue(task.Program);
    if (task.Schedule.Year)
        marker += " year=" + std::to_string(task.Schedule.Year);
    marker += " name=" + EncodeValue(task.Name);
    // Escaping comes after the year test is added, so the "%" of date is covered too.
    return task.Schedule.Expression + " " + CronEscapeCommand(command) + marker;
}

std::optional<TScheduledTask> TCrontabStore::ParseLine(const std::string& line)
{
    // The last marker is the one that counts: a quoted program path in the command may hold the
    // marker text, while encoded values never hold a blank.
    const auto at = line.rfind(kMarker);
    if (at == std::string::npos)
        return std::nullopt;
    TScheduledTask task;
    std::stringstream marker(line.substr(at + kMarker.size()));
    // Pairs without "=" and unknown keys are skipped; a repeated key keeps its last value.
    for (std::string pair; marker >> pair;) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = pair.substr(0, eq), value = DecodeValue(pair.substr(eq + 1));
        if (key == "id")
            task.Id = value;
        else if (key == "by")
            task.Creator = value;
        else if (key == "prog")
            task.Program = value;
        else if (key == "name")
            task.Name = value;
        else if (key == "year")
            task.Schedule.Year = std::atoi(value.c_str());
    }
    // A marker without an id does not make a task, and the line stays among the user's lines.
    if (task.Id.empty())
        return std::nullopt;
    std::stringstream fields(line.substr(0, at));
    // An "@" shorthand is one field and any other schedule is five; the command between them and
    // the marker is not read back.
    const int count = line[0] == '@' ? 1 : 5;
    for (int i = 0; i < count; ++i) {
        std::string field;
        fields >> field;
        task.Schedule.Expression += (i ? " " : "") + field;
    }
    return task;
}

std::vector<TScheduledTask> TCrontabStore::List() const
{
    std::vector<TScheduledTask> tasks;
    for (const auto& line : SplitLines(ReadCrontab()))
        if (auto task = ParseLine(line))
            tasks.push_back(*task);
    return tasks;
}

TScheduledTask TCrontabStore::Add(const std::string& name, const TTaskSchedule& schedule, const std::string& program)
{
    if (name.empty())
        throw Exception("Please enter a task name.");
    if (HasLineBreak(name))
        throw Exception("The task name must not contain a line break.");
    if (HasLineBreak(program))
        throw Exception("The program path must not contain a line break.");
    if (program.empty())
        throw Exception("Please enter the program to run.");
    // Checked again, since a TTaskSchedule's fields can be set directly.
    TCronExpression::Parse(schedule.Expression);

    auto lines = SplitLines(ReadCrontab());
    // The new id is one past the highest number after "t", e.g. t3 and t7 give t8, and t1 when
    // there is no task.
    long highest = 0;
    for (const auto& line : lines)
        if (auto task = ParseLine(line))
            highest = std::max(highest, std::atol(task->Id.c_str() + (task->Id[0] == 't' ? 1 : 0)));
    TScheduledTask task;
    task.Id = "t" + std::to_string(highest + 1);
    task.Name = name;
    task.Schedule = schedule;
    task.Program = program;
    task.Creator = CurrentUser();
    // Status and output files left with this id, e.g. by a line removed by hand, would otherwise
    // show as this task's runs.
    std::remove(StatusFile(task.Id).c_str());
    std::remove(OutputFile(task.Id).c_str());
    lines.push_back(CrontabLine(task));
    WriteCrontab(JoinLines(lines));
    return task;
}

bool TCrontabStore::Delete(const std::string& id)
{
    auto lines = SplitLines(ReadCrontab());
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        auto task = ParseLine(line);
        // Every line with this id is dropped, duplicates too; all other lines are kept.
        if (!task || task->Id != id)
            kept.push_back(line);
    }
    // Nothing matched, so the crontab is not rewritten.
    if (kept.size() == lines.size())
        return false;
    WriteCrontab(JoinLines(kept));
    std::remove(StatusFile(id).c_str());
    std::remove(OutputFile(id).c_str());
    return true;
}

std::optional<std::time_t> TCrontabStore::NextRun(const TScheduledTask& task, std::time_t after) const
{
    return TCronExpression::Parse(task.Schedule.Expression).NextRun(after, task.Schedule.Year);
}

TTaskRunStatus TCrontabStore::LastRun(const TScheduledTask& task) const
{
    TTaskRunStatus status;
    const std::string file = StatusFile(task.Id);
    struct stat info {};
    // A missing file means the task never ran; a file holding no number yet, such as one the echo
    // has just opened, also leaves LastRun empty.
    std::ifstream in(file);
    if (!in || stat(file.c_str(), &info) != 0)
        return status;
    int code = 0;
    if (in >> code) {
        status.LastRun = info.st_mtime;
        status.ExitCode = code;
    }
    return status;
}

std::string TCrontabStore::ReadCrontab()
{
    // Error output is read too, so the message can be checked below and shown.
    FILE* pipe = popen("crontab -l 2>&1", "r");
    if (!pipe)
        throw Exception("Unable to run crontab");
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (status == 0)
        return text;
    // An empty crontab is no failure.
    if (text.rfind("no crontab for", 0) == 0)
        return {};
    throw Exception("Unable to read the crontab: " + text);
}

void TCrontabStore::WriteCrontab(const std::string& text)
{
    // "crontab -" replaces the whole crontab with what it reads.
    FILE* pipe = popen("crontab -", "w");
    if (!pipe)
        throw Exception("Unable to run crontab");
    const bool written = std::fwrite(text.data(), 1, text.size(), pipe) == text.size();
    // pclose waits for the command to end; its status tells whether the new crontab was taken.
    const int status = pclose(pipe);
    if (!written || status != 0)
        throw Exception("Unable to write the crontab");
}

} // namespace tarnwick
