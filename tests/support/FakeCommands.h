#pragma once
// Stand-ins on PATH for the desktop commands the program runs, kept in a
// folder of the test's: `crontab` keeps the table in the file "table" there
// (absent until written, as for a user without a crontab), and `xdg-open`
// adds what it was asked to open as a line of the file "opened". PATH is
// restored when the object goes.
#include <string>

namespace tarnwick::test {

class TempDir;

class FakeCommands {
public:
    explicit FakeCommands(const TempDir& dir);
    ~FakeCommands();
    FakeCommands(const FakeCommands&) = delete;
    FakeCommands& operator=(const FakeCommands&) = delete;

    const std::string& TableFile() const { return table_; }
    const std::string& OpenedFile() const { return opened_; }

private:
    std::string table_;
    std::string opened_;
    std::string savedPath_;
};

// What cron hands to sh for a crontab line: the command after the five
// fields, cut at the first unescaped "%", with "\%" read as "%".
std::string CronCommand(const std::string& line);

} // namespace tarnwick::test
