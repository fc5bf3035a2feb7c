/*
 * Tests cron expression parsing and next-run times, the schedule builders that produce cron
 * expressions, and TCrontabStore adding, listing, running and deleting tasks. The store tests use
 * a fake crontab command that keeps the table in a test file. Time-dependent tests fix TZ to UTC,
 * so local time equals the UTC times that At builds. A stored task runs by executing its table
 * line's command, and the store reads back its exit code and output from the status folder.
 */
#include "batch/core/BatchOptions.h"
#include "batch/core/CronExpression.h"
#include "batch/core/CrontabStore.h"
#include "platform/Exception.h"
#include "support/FakeCommands.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace tarnwick {
namespace {

// Builds a UTC time from calendar fields. timegm ignores TZ, so it agrees with the UTC fixture's
// local time.
std::time_t At(int year, int month, int day, int hour, int minute)
{
    std::tm when {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    return timegm(&when);
}

class UtcZone : public ::testing::Test {
protected:
    // Saves TZ, or its absence, so TearDown can restore it; tzset makes each change take effect
    // for local-time calls.
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> savedZone_;
};

using CronExpressionTest = UtcZone;

TEST_F(CronExpressionTest, NextRunFollowsEveryField)
{
    // Sunday 2026-12-13 at 13:22:30. The half minute means 13:22 has begun, so "22 13 * * *" moves
    // to Monday at 13:22.
    const std::time_t from = At(2026, 12, 13, 13, 22) + 30;   // a Sunday
    // year limits a one-off schedule to that year, with 0 meaning any year; 2026 has no 1 January
    // left, so that case never runs. Weekday 7 is Sunday like 0. @reboot has no time and so no
    // next run.
    const struct {
        const char* expression;
        int year;
        std::optional<std::time_t> next;
    } cases[] = {
        {"*/15 * * * *", 0, At(2026, 12, 13, 13, 30)},
        {"22 13 * * *", 0, At(2026, 12, 14, 13, 22)},
        {"0 9 * * mon-fri", 0, At(2026, 12, 14, 9, 0)},
        {"30 8 1 * *", 0, At(2027, 1, 1, 8, 30)},
        {"0 12 29 feb *", 0, At(2028, 2, 29, 12, 0)},
        {"0 0 13 * 5", 0, At(2026, 12, 18, 0, 0)},   // day of month or day of week
        {"0 0 * * 7", 0, At(2026, 12, 20, 0, 0)},
        {"5-10/5 14 * * *", 0, At(2026, 12, 13, 14, 5)},
        {"@hourly", 0, At(2026, 12, 13, 14, 0)},
        {"0 10 1 1 *", 2027, At(2027, 1, 1, 10, 0)},
        {"0 10 1 1 *", 2026, std::nullopt},
        {"0 0 31 2 *", 0, std::nullopt},
        {"@reboot", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCronExpression::Parse(c.expression).NextRun(from, c.year), c.next) << c.expression;

    // Each of these is rejected: minute 61, three fields, weekday 8, an open range, step 0, an
    // unknown @ name and an empty list item.
    for (const char* bad : {"61 * * * *", "* * *", "* * * * 8", "1- * * * *", "*/0 * * * *", "@never", "1,,2 * * * *"})
        EXPECT_THROW(TCronExpression::Parse(bad), Exception) << bad;
}

TEST(TaskSchedule, EachKindGivesItsCronSchedule)
{
    // A one-off run keeps its year outside the expression, which has no year field.
    EXPECT_EQ(TTaskSchedule::Once(2027, 3, 4, 5, 6).Expression, "6 5 4 3 *");
    EXPECT_EQ(TTaskSchedule::Once(2027, 3, 4, 5, 6).Year, 2027);
    EXPECT_EQ(TTaskSchedule::Daily(23, 59).Expression, "59 23 * * *");
    EXPECT_EQ(TTaskSchedule::Weekly({1, 3, 5}, 8, 0).Expression, "0 8 * * 1,3,5");
    EXPECT_EQ(TTaskSchedule::Monthly(15, 2, 30).Expression, "30 2 15 * *");
    EXPECT_EQ(TTaskSchedule::EveryMinutes(10).Expression, "*/10 * * * *");
    EXPECT_EQ(TTaskSchedule::EveryMinutes(180).Expression, "0 */3 * * *");
    // Runs of blanks collapse to one and the ends are trimmed.
    EXPECT_EQ(TTaskSchedule::Cron("  0  4 * * sun ").Expression, "0 4 * * sun");
    EXPECT_THROW(TTaskSchedule::EveryMinutes(0), Exception);
    EXPECT_THROW(TTaskSchedule::EveryMinutes(90), Exception);
    EXPECT_THROW(TTaskSchedule::Weekly({}, 8, 0), Exception);
    EXPECT_THROW(TTaskSchedule::Daily(24, 0), Exception);
    // A newline would add a second table line, so it is refused.
    EXPECT_THROW(TTaskSchedule::Cron("0 4 * * *\n* * * * * rm -rf ~"), Exception);
}

// A `crontab` on PATH that keeps the table in a file of the test's.
class FakeCrontab : public UtcZone {
protected:
    // Kept in this order because commands_ is built from dir_ and table_ from commands_; members
    // initialise in declaration order.
    test::TempDir dir_;
    test::FakeCommands commands_{dir_};
    std::string table_ = commands_.TableFile();
};

TEST_F(FakeCrontab, TasksRoundTripAndRunWhileTheUsersLinesStay)
{
    // The user's lines are a comment, a variable and a job with a trailing comment; all of them
    // must survive every add and delete.
    const std::string users = "# my own\nMAILTO=\"\"\n0 3 * * * date +\\%F >> ~/log.txt # tarnwick-task? no\n";
    TCrontabStore store(dir_.file("status"));
    // With no table written yet, the store lists nothing.
    EXPECT_TRUE(store.List().empty());
    dir_.write("table", users);

    const std::string names[] = {"two  blanks", "$HOME", "`touch pwned`", "say \"hi\"", "it's", "100%", "a\\%b",
                                 "all '\"$`\\% of it"};
    const std::string ranFile = dir_.file("ran");
    for (const auto& name : names) {
        const std::string folder = dir_.file("jobs/" + name);
        std::filesystem::create_directories(folder);
        // The script records the path it was started as, prints one line and exits with 3, so the
        // run's status and output can be checked.
        const std::string program = dir_.write("jobs/" + name + "/" + name + ".sh",
                                               "printf '%s' \"$0\" >" + ShellQuote(ranFile) + "\necho said\nexit 3\n");
        chmod(program.c_str(), 0755);

        const TScheduledTask added = store.Add("Load " + name, TTaskSchedule::EveryMinutes(5), program);
        const auto tasks = store.List();
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0].Id, added.Id);
        EXPECT_EQ(tasks[0].Name, "Load " + name);
        EXPECT_EQ(tasks[0].Program, program);
        EXPECT_EQ(tasks[0].Schedule.Expression, "*/5 * * * *");
        EXPECT_EQ(store.NextRun(tasks[0], At(2026, 12, 13, 13, 22)), At(2026, 12, 13, 13, 25));
        EXPECT_FALSE(store.LastRun(tasks[0]).LastRun);

        const std::string table = test::readFile(table_);
        // The user's text is still the table's prefix; the task's line is the rest, without its
        // final newline.
        ASSERT_EQ(table.rfind(users, 0), 0u) << table;
        const std::string line = table.substr(users.size(), table.size() - users.size() - 1);
        std::remove(ranFile.c_str());
        // Runs the line's command as cron would, which records the status and output in the
        // store's folder.
        std::system(test::CronCommand(line).c_str());
        EXPECT_EQ(test::readFile(ranFile), program) << line;
        const TTaskRunStatus status = store.LastRun(tasks[0]);
        EXPECT_TRUE(status.LastRun) << line;
        EXPECT_EQ(status.ExitCode, 3);
        EXPECT_EQ(test::readFile(store.OutputFile(added.Id)), "said\n");

        // A line the user adds meanwhile survives the delete.
        dir_.write("table", table + "*/2 * * * * echo mine\n");
        // A line the user appended after the task's line is kept when the task is deleted.
        EXPECT_TRUE(store.Delete(added.Id));
        EXPECT_EQ(test::readFile(table_), users + "*/2 * * * * echo mine\n");
        // A second delete of the same id finds nothing and returns false; the task's output file
        // went with the first delete.
        EXPECT_FALSE(store.Delete(added.Id));
        EXPECT_FALSE(std::filesystem::exists(store.OutputFile(added.Id)));
        dir_.write("table", users);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
    // A name with a line break throws and leaves the table untouched.
    EXPECT_THROW(store.Add("two\nlines", TTaskSchedule::Daily(1, 0), "/bin/true"), Exception);
    EXPECT_EQ(test::readFile(table_), users);
}

TEST_F(FakeCrontab, ASingleRunKeepsToItsYear)
{
    TCrontabStore store(dir_.file("status"));
    const std::string ranFile = dir_.file("ran");
    const std::string program = dir_.write("job.sh", "touch " + ShellQuote(ranFile) + "\n");
    chmod(program.c_str(), 0755);
    const std::time_t now = std::time(nullptr);
    std::tm today {};
    localtime_r(&now, &today);
    const int thisYear = today.tm_year + 1900;
    // Tries last, this and next year. Cron fields carry no year, so the line's command must check
    // it: only this year's run touches the file.
    for (int year : {thisYear - 1, thisYear, thisYear + 1}) {
        const TScheduledTask task = store.Add("once", TTaskSchedule::Once(year, 1, 1, 10, 0), program);
        EXPECT_EQ(store.List().at(0).Schedule.Year, year);
        std::string line = test::readFile(table_);
        // Drops the trailing newline, leaving the single task line.
        line.pop_back();
        std::system(test::CronCommand(line).c_str());
        EXPECT_EQ(std::filesystem::exists(ranFile), year == thisYear) << line;
        std::remove(ranFile.c_str());
        store.Delete(task.Id);
    }
}

} // namespace
} // namespace tarnwick
