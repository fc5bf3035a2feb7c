#pragma once
// Scheduled tasks kept as entries of the user's crontab, read and written
// through the `crontab` command. An entry of ours ends with a shell comment
// marker (" # tarnwick-task id=... "); every other line of the crontab is the
// user's and is written back byte for byte. The crontab is read again before
// every change, so an edit made by hand meanwhile is kept.
//
// A task's command runs the program with its output going to the task's output
// file ("<status folder>/<id>.out"; cron would mail it, and a desktop often has
// no mail), then writes its exit code to the task's status file
// ("<status folder>/<id>.status"); that file's modification time is the last
// run time.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// When a task runs: a cron schedule, and for a single run the year it belongs to.
struct TTaskSchedule {
    std::string Expression;
    int Year = 0;

    static TTaskSchedule Once(int year, int month, int day, int hour, int minute);
    static TTaskSchedule Daily(int hour, int minute);
    // Days 0 (Sunday) to 6.
    static TTaskSchedule Weekly(const std::vector<int>& days, int hour, int minute);
    static TTaskSchedule Monthly(int day, int hour, int minute);
    // 1 to 59 minutes, or whole hours that divide a day.
    static TTaskSchedule EveryMinutes(int minutes);
    // Checked: throws when the text is not a cron schedule.
    static TTaskSchedule Cron(const std::string& expression);

    // The schedule as the task list shows it.
    std::string Describe() const;
};

struct TScheduledTask {
    std::string Id;
    std::string Name;
    TTaskSchedule Schedule;
    std::string Program;
    std::string Creator;
};

struct TTaskRunStatus {
    std::optional<std::time_t> LastRun;   // none: never ran
    int ExitCode = 0;
};

class TCrontabStore {
public:
    // `statusFolder` holds the tasks' status files; it is created when missing.
    explicit TCrontabStore(std::string statusFolder);

    // The tasks this program made, in crontab order.
    std::vector<TScheduledTask> List() const;
    // Throws with a clear message for a name or program holding a line break.
    TScheduledTask Add(const std::string& name, const TTaskSchedule& schedule, const std::string& program);
    // Removes the task's entry (and its status and output files); false when it is gone already.
    bool Delete(const std::string& id);

    std::optional<std::time_t> NextRun(const TScheduledTask& task, std::time_t after) const;
    TTaskRunStatus LastRun(const TScheduledTask& task) const;
    std::string StatusFile(const std::string& id) const;
    std::string OutputFile(const std::string& id) const;
    // The shell command a scheduled run executes (for running a task at once).
    std::string RunCommand(const TScheduledTask& task) const;
    // The crontab line of a task.
    std::string CrontabLine(const TScheduledTask& task) const;

    static std::string ReadCrontab();
    static void WriteCrontab(const std::string& text);

private:
    std::string statusFolder_;

    static std::optional<TScheduledTask> ParseLine(const std::string& line);
};

// A shell command made safe for a crontab line: each "%" (which cron turns into
// a line break) is escaped outside any quotation.
std::string CronEscapeCommand(const std::string& quotedWords);

} // namespace tarnwick
