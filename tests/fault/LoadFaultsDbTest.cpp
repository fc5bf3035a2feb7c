// Loads through the built program while the server fails: it stops in the
// middle, refuses the logon, restarts between two sessions of a workspace, or
// its answer is lost after it kept the rows. Each ends with the table, the log
// and the exit code checked against one rule: the rows in the table are
// exactly the rows the log reports as converted, and, when the connection was
// lost after the server kept a group, that group, which the log names.
#include "ChildRun.h"
#include "CuttingProxy.h"
#include "PrivateServer.h"

#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <cstring>
#include <regex>
#include <set>
#include <thread>
#include <unistd.h>

namespace tarnwick::test {
namespace {

constexpr int kRecords = 100000;

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r'))   // the log ends its lines with CR LF
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The "<N> records" figures of the session summaries in the log, in order.
std::vector<long> ReportedCounts(const std::vector<std::string>& log)
{
    static const std::regex summary(R"(\b(\d+) records\s+Elapsed:)");
    std::vector<long> counts;
    std::smatch match;
    for (const std::string& line : log)
        if (std::regex_search(line, match, summary))
            counts.push_back(std::stol(match[1]));
    return counts;
}

// The rows that the log says may be in the table although counted as not loaded.
long InDoubtCount(const std::vector<std::string>& log)
{
    static const std::regex doubt(R"(\b(\d+) rows? may be in the table although counted as not loaded)");
    long total = 0;
    std::smatch match;
    for (const std::string& line : log)
        if (std::regex_search(line, match, doubt))
            total += std::stol(match[1]);
    return total;
}

// The table's rows against what the log reports: the rows reported as loaded,
// or those and the group in doubt, which a commit keeps whole or not at all.
void ExpectTableMatchesLog(long tableRows, long reported, const std::vector<std::string>& log)
{
    const long doubt = InDoubtCount(log);
    EXPECT_TRUE(tableRows == reported || tableRows == reported + doubt)
        << "table " << tableRows << ", reported " << reported << ", in doubt " << doubt;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether a line of the log holds the text, in any case.
bool LogNames(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& line : log)
        if (Lower(line).find(Lower(text)) != std::string::npos)
            return true;
    return false;
}

std::string NoteLine(int i)
{
    return "{\"id\": " + std::to_string(i) + ", \"note\": \"record " + std::to_string(i) +
           " of a load that a fault may cut short\"}";
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text.substr(0, 4000);
}

class LoadFaultsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        server = std::make_unique<PrivateServer>();
        if (!server->Started())
            GTEST_SKIP() << server->Problem();
    }

    // A JSON file of `records` objects, one per line, and a session loading it
    // into a new table `table`.
    std::string WriteSession(const std::string& name, const std::string& table, int records,
                             const std::function<std::string(int)>& line = NoteLine)
    {
        const std::string source = home.file(name + ".jsonl");
        std::ofstream out(source, std::ios::binary);
        for (int i = 1; i <= records; ++i)
            out << line(i) << "\n";
        out.close();
        EXPECT_EQ(server->Query("create table " + table + " (id integer primary key, note text)"), "CREATE TABLE");
        return home.write(name + ".jif", "[Load]\nConvertType=JsonToTable\nSourceType=Json\nDestType=Table\n"
                                         "SourceFile=" + source + "\nDataItem=\nSublevel=1\nDestSchema=public\n"
                                         "DestTable=" + table + "\nLoadType=0\n"
                                         "DestFields=id*integer**NULL|note*text**NULL\nErrorsToAllow=50\n");
    }

    long Rows(const std::string& table) const
    {
        const std::string count = server->Query("select count(*) from " + table);
        return count.empty() ? -1 : std::stol(count);
    }

    std::vector<std::string> Args(const std::vector<std::string>& more) const
    {
        std::vector<std::string> args = server->LogonArgs();
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("logfile=" + logFile);
        return args;
    }

    // Runs the program on the session with every file it writes limited to
    // 1 MiB, as on a full disk (the log file stays far below that), checks that
    // the run failed with exit code 2, and gives back the log it wrote.
    std::vector<std::string> RunFailingOnAFullDisk(const std::string& sessionFile)
    {
        const ChildOutcome outcome =
            RunProgram(Args({"session=" + sessionFile}), home.path(), home.path(), {1 << 20, false});
        std::vector<std::string> log = ReadLines(logFile);
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
        EXPECT_EQ(outcome.exitCode, 2) << Joined(log);
        return log;
    }

    TempDir home;
    std::string logFile = home.file("run.log");
    std::unique_ptr<PrivateServer> server;
    const std::string tag = std::to_string(getpid());
};

// A lost connection ends the item as failed (exit code 2) instead of logging
// every later record as one more write error.
TEST_F(LoadFaultsDb, ServerStopsInTheMiddleOfALoad)
{
    const std::string table = "fault_stop_" + tag;
    const std::string session = WriteSession("stop", table, kRecords);
    RunningChild run = StartProgram(Args({"session=" + session}), home.path(), home.path());
    // Stop once the first rows are in, while the child still works.
    while (!run.Ended() && Rows(table) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool stoppedMidway = !run.Ended();
    server->StopImmediately();
    const ChildOutcome outcome = run.Wait();
    server->Start();
    ASSERT_TRUE(server->Started());
    const std::vector<std::string> log = ReadLines(logFile);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    const long rows = Rows(table);
    if (!stoppedMidway || rows == kRecords)
        GTEST_SKIP() << "the load ended before the server stopped";
    EXPECT_EQ(outcome.exitCode, 2) << Joined(log);
    EXPECT_TRUE(LogNames(log, "connection")) << Joined(log);
    const std::vector<long> reported = ReportedCounts(log);
    ASSERT_EQ(reported.size(), 1u) << Joined(log);
    ExpectTableMatchesLog(rows, reported.front(), log);
    const std::string total = "Total Convert Records: " + std::to_string(reported.front());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.ends_with(total); }))
        << Joined(log);
    server->Query("drop table " + table);
}

// A run ended by a signal (timeout(1), Ctrl+C, a closed terminal) stops in the
// middle of the load and leaves an honest log: it ends with the stop and the
// totals, which match the table, and the exit code is 1.
TEST_F(LoadFaultsDb, ASignalStopsTheLoadAndTheLogEndsWithTheStopAndTheTotals)
{
    int stopped = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string name = "signal" + std::to_string(signal);
        const std::string table = "fault_" + name + "_" + tag;
        const std::string session = WriteSession(name, table, kRecords);
        std::filesystem::remove(logFile);
        RunningChild run = StartProgram(Args({"session=" + session}), home.path(), home.path());
        while (!run.Ended() && Rows(table) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool stoppedMidway = !run.Ended();
        kill(run.pid, signal);
        const ChildOutcome outcome = run.Wait();
        const std::vector<std::string> log = ReadLines(logFile);
        const long rows = Rows(table);
        server->Query("drop table " + table);
        // The load ended before the signal came; a signal in the last moments
        // of the program, after its run, ends it the usual way.
        if (!stoppedMidway || rows == kRecords)
            continue;
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
        ++stopped;
        EXPECT_EQ(outcome.exitCode, 1) << Joined(log);
        const std::vector<long> reported = ReportedCounts(log);
        ASSERT_EQ(reported.size(), 1u) << Joined(log);
        EXPECT_EQ(rows, reported.front()) << Joined(log);
        ASSERT_GE(log.size(), 3u);
        const std::string total = "Total Convert Records: " + std::to_string(reported.front());
        EXPECT_TRUE(log[log.size() - 3].ends_with("] Stopped")) << Joined(log);
        EXPECT_TRUE(log[log.size() - 2].ends_with("] " + total)) << Joined(log);
        EXPECT_TRUE(log.back().ends_with("] End Convert")) << Joined(log);
    }
    if (stopped == 0)
        GTEST_SKIP() << "every load ended before its signal came";
}

TEST_F(LoadFaultsDb, RefusedLogonFailsTheRunAndNamesTheServer)
{
    const std::string session = WriteSession("refused", "fault_refused_" + tag, 10);
    server->StopImmediately();
    const ChildOutcome outcome = RunProgram(Args({"session=" + session}), home.path(), home.path());
    server->Start();
    const std::vector<std::string> log = ReadLines(logFile);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    EXPECT_EQ(outcome.exitCode, 2) << Joined(log);
    EXPECT_TRUE(LogNames(log, "Can not via cmd login database tarnwick")) << Joined(log);
    EXPECT_TRUE(ReportedCounts(log).empty()) << Joined(log);
    EXPECT_EQ(Rows("fault_refused_" + tag), 0);
    server->Query("drop table fault_refused_" + tag);
}

TEST_F(LoadFaultsDb, ServerRestartsBetweenTwoSessionsOfAWorkspace)
{
    const std::string first = "fault_first_" + tag, second = "fault_second_" + tag;
    const std::string workspace =
        home.write("all.txt", WriteSession("first", first, 100) + "\n" + WriteSession("second", second, kRecords) + "\n");
    RunningChild run = StartProgram(Args({"workspace=" + workspace}), home.path(), home.path());
    // The restart comes once the first session has reported its end.
    while (!run.Ended() && ReportedCounts(ReadLines(logFile)).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server->StopImmediately();
    server->Start();
    ASSERT_TRUE(server->Started());
    const ChildOutcome outcome = run.Wait();
    const std::vector<std::string> log = ReadLines(logFile);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    const std::vector<long> reported = ReportedCounts(log);
    ASSERT_FALSE(reported.empty()) << Joined(log);
    EXPECT_EQ(reported.front(), 100) << Joined(log);
    EXPECT_EQ(Rows(first), 100);
    // The second session either reconnects and loads every record, or fails on
    // the lost connection; either way the table holds what the log reports.
    const long secondRows = Rows(second);
    const long secondReported = reported.size() > 1 ? reported[1] : 0;
    ExpectTableMatchesLog(secondRows, secondReported, log);
    if (secondRows == kRecords) {
        EXPECT_EQ(outcome.exitCode, 0) << Joined(log);
    } else {
        EXPECT_EQ(outcome.exitCode, 2) << Joined(log);
        EXPECT_TRUE(LogNames(log, "connection")) << Joined(log);
    }
    server->Query("drop table " + first + "; drop table " + second);
}

// The server keeps a group and the connection is lost before its answer
// arrives, so the program cannot know whether the rows are in the table: they
// are counted as not loaded and kept in the bad file, and the log says that
// they may be in the table, so that nobody loads them twice without a look.
TEST_F(LoadFaultsDb, AnswerLostAfterTheServerKeptTheRows)
{
    struct Case {
        const char* method;
        long loaded;    // groups answered before the one that holds record 150
        long inDoubt;   // the group that holds it: 100 rows, or the whole COPY batch
        const char* limit = "50";
    };
    // COPY sends its batch whole whatever errors are allowed: the 250 rows.
    for (const Case& c : {Case{"values_array", 100, 100}, Case{"copy", 0, 250}, Case{"copy", 0, 250, "0"}}) {
        SCOPED_TRACE(std::string(c.method) + ", errors allowed " + c.limit);
        const std::string name = std::string("doubt_") + c.method + "_" + c.limit;
        const std::string table = name + "_" + tag;
        std::string text = test::readFile(WriteSession(name, table, 250));
        text.replace(text.find("ErrorsToAllow=50"), 16, std::string("ErrorsToAllow=") + c.limit);
        const std::string session = home.write(name + ".jif", text);
        CuttingProxy proxy(server->Port(), "record 150 of");
        std::vector<std::string> args = Args({"session=" + session, std::string("write_method=") + c.method});
        std::replace(args.begin(), args.end(), "port=" + std::to_string(server->Port()),
                     "port=" + std::to_string(proxy.Port()));
        std::filesystem::remove(logFile);
        const ChildOutcome outcome = RunProgram(args, home.path(), home.path());
        const std::vector<std::string> log = ReadLines(logFile);
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
        ASSERT_TRUE(proxy.HasCut()) << Joined(log);
        EXPECT_EQ(outcome.exitCode, 2) << Joined(log);
        EXPECT_TRUE(LogNames(log, "Lost the connection")) << Joined(log);
        EXPECT_EQ(ReportedCounts(log), std::vector<long>{c.loaded}) << Joined(log);
        EXPECT_EQ(InDoubtCount(log), c.inDoubt) << Joined(log);
        EXPECT_EQ(Rows(table), c.loaded + c.inDoubt);

        // The rows in doubt are in the bad file, each once.
        const std::string bad = test::readFile(home.file(name + "_bad.txt"));
        static const std::regex row("record (\\d+) of a load");
        std::set<long> kept;
        for (auto it = std::sregex_iterator(bad.begin(), bad.end(), row); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(kept.insert(std::stol((*it)[1])).second) << (*it)[0];
        EXPECT_EQ(static_cast<long>(kept.size()), c.inDoubt);
        EXPECT_TRUE(kept.count(150));
        server->Query("drop table " + table);
    }
}

// A full disk under the script file fails the run (exit code 2) with one log
// line naming the file, not one write error per later record; and no record is
// reported as written that is not a whole statement in the file.
TEST_F(LoadFaultsDb, SqlScriptFileOnAFullDisk)
{
    const std::string table = "fault_script_" + tag;
    const std::string script = home.file("load.sql");
    std::string session = test::readFile(WriteSession("script", table, kRecords));
    session += "SaveToSqlFile=" + script + "\nSqlToSqlEncoding=UTF-8\n";
    const std::vector<std::string> log = RunFailingOnAFullDisk(home.write("script.jif", session));
    EXPECT_TRUE(LogNames(log, script)) << Joined(log);
    // Nothing is reported as written that is not a whole statement in the file.
    const std::string text = test::readFile(script);
    long statements = 0;
    for (std::size_t at = text.find(";\r\n"); at != std::string::npos; at = text.find(";\r\n", at + 1))
        ++statements;
    const std::vector<long> reported = ReportedCounts(log);
    if (!reported.empty()) {
        EXPECT_LE(reported.front(), statements) << Joined(log);
    }
    EXPECT_EQ(Rows(table), 0);
    server->Query("drop table " + table);
}

// Rejected records that the bad-record file cannot take would be lost without
// notice: a full disk under it fails the run (exit code 2) with one log line
// naming the file, and every rejected record is either a whole line there or
// the one the failure names.
TEST_F(LoadFaultsDb, BadRecordFileOnAFullDisk)
{
    const std::string table = "fault_badfile_" + tag;
    const std::string badFile = home.file("refused_bad.txt");
    // Every even record has text for its integer id; each fills a line of the bad file well.
    const std::string filler(300, 'n');
    std::string session = test::readFile(WriteSession("refused", table, 20000, [&](int i) {
        const std::string id = i % 2 ? std::to_string(i) : "\"no number " + std::to_string(i) + "\"";
        return "{\"id\": " + id + ", \"note\": \"" + filler + "\"}";
    }));
    session.replace(session.find("ErrorsToAllow=50"), 16, "ErrorsToAllow=0");
    // The bad file reaches the 1 MiB after some 3000 refused records.
    const std::vector<std::string> log = RunFailingOnAFullDisk(home.write("refused.jif", session));
    EXPECT_TRUE(LogNames(log, "Cannot write to the file " + badFile + ": " + std::strerror(EFBIG))) << Joined(log);

    // Whole lines only: the byte-order mark, the header, then one quoted line per record.
    const std::string text = test::readFile(badFile);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    static const std::regex refused("\"no number \\d+\",\"n{300}\"");
    long kept = -1;   // the header is no record
    for (std::size_t from = 3, end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string line = text.substr(from, end - from);
        EXPECT_TRUE(kept < 0 || std::regex_match(line, refused)) << line.substr(0, 80);
        ++kept;
    }
    EXPECT_GT(kept, 0);

    // The table holds what the log reports as converted, and every refused
    // record but the one the failure names is in the bad file.
    static const std::regex summary(R"((\d+) records\s+Elapsed:.*\b(\d+) rows can not convert)");
    std::smatch counts;
    const auto line = std::find_if(log.begin(), log.end(),
                                   [&](const std::string& l) { return std::regex_search(l, counts, summary); });
    ASSERT_NE(line, log.end()) << Joined(log);
    EXPECT_EQ(Rows(table), std::stol(counts[1])) << Joined(log);
    EXPECT_EQ(kept, std::stol(counts[2]) - 1) << Joined(log);
    server->Query("drop table " + table);
}

} // namespace
} // namespace tarnwick::test
