// The built program run as a scheduled job would run it: its exit code and the
// lines of its log file.
#include "../convert/ConvertFixtures.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace tarnwick::test {
namespace {

// Single-quotes text for sh. Each ' closes the quote, adds an escaped quote and reopens it, so
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One run's temporary home, with the log and the captured output kept inside it.
struct BinaryRun {
    TempDir home;
    std::string logFile = home.file("run.log");
    std::string output = home.file("stdout.txt");

    // Runs the program in `home` (also its data and config folders) and returns its exit code.
    int Run(const std::vector<std::string>& args)
    {
        // cd makes relative names such as orders.jif resolve in home, and the XDG folders keep the
        // program's data and config inside home.
        std::string command = "cd " + Quoted(home.path()) + " && XDG_DATA_HOME=" + Quoted(home.file("data")) +
                              " XDG_CONFIG_HOME=" + Quoted(home.file("config")) + " " + Quoted(TARNWICK_BINARY);
        for (const std::string& arg : args)
            command += " " + Quoted(arg);
        command += " > " + Quoted(output) + " 2>&1";
        const int status = std::system(command.c_str());
        // A run ended by a signal has no exit code and reports -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> Logon() const
    {
        const ServerSettings s = serverSettings();
        return {"server=" + s.host, "port=" + s.port, "database=" + s.database, "username=" + s.user,
                "password=" + s.password};
    }
};

TEST(BinarySuite, UnknownArgumentFailsTheLogonWithExitCode2)
{
    BinaryRun run;
    // No logon keys are given, so the unknown argument ends in the logon failure and exit code 2.
    EXPECT_EQ(run.Run({"colour=blue", "logfile=" + run.logFile}), 2);
    EXPECT_EQ(LogLines(run.logFile), std::vector<std::string>{"[error]\tCan not logon Target DB, no cmd params, no ini values."});
}

TEST(BinarySuite, WithoutLogfileNoFileIsWritten)
{
    BinaryRun run;
    EXPECT_EQ(run.Run({"session=orders.jif"}), 2);
    std::vector<std::string> files;
    // Every regular file under home except the captured output counts; without logfile= the
    // program writes no file here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.home.path()))
        if (entry.is_regular_file() && entry.path() != run.output)
            files.push_back(entry.path().string());
    // The streamed name is evaluated only when the expectation fails, and then files is not empty.
    EXPECT_TRUE(files.empty()) << files.front();
    // The failed run's report goes to standard error instead.
    EXPECT_NE(readFile(run.output).find("[error]\tCan not logon Target DB, no cmd params, no ini values."),
              std::string::npos)
        << readFile(run.output);
}

TEST(BinarySuite, UnknownWriteMethodFailsBeforeAnyLogon)
{
    BinaryRun run;
    // The write method is checked first: the log holds that one error and no logon error.
    EXPECT_EQ(run.Run({"write_method=fast", "logfile=" + run.logFile}), 2);
    EXPECT_EQ(LogLines(run.logFile), std::vector<std::string>{"[error]\tUnknown write method: fast"});
}

TEST(BinarySuite, HelpDocumentsTheExitCodes)
{
    BinaryRun run;
    EXPECT_EQ(run.Run({"--help"}), 0);
    const std::string text = readFile(run.output);
    EXPECT_NE(text.find("Exit codes:"), std::string::npos);
    EXPECT_NE(text.find("logfile=FILE"), std::string::npos);
}

TEST(BinaryDbSuite, SessionAndWorkspaceFileProblems)
{
    TARNWICK_REQUIRE_SERVER();
    BinaryRun run;
    const std::string missing = run.home.file("missing.jif");
    // A well-formed session under an upper-case extension is logged and then refused.
    const std::string upper = run.home.write("orders.JIF", "[Load]\r\nConvertType=JsonToTable\r\n");
    // A workspace lists session files one per line; this one names the missing session.
    const std::string workspace = run.home.write("all.txt", missing + "\n");
    struct Case {
        std::string name, value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"session", missing, {"[error]\tsession file: " + missing + " not exists."}},
        {"session", upper, {"[info]\t" + upper, "[error]\tinvalid session file: " + upper}},
        {"workspace", workspace, {"[info]\t" + workspace, "[error]\tsession file: " + missing + " not exists."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Removes the previous case's log so that only this case's lines are compared.
        std::filesystem::remove(run.logFile);
        std::vector<std::string> args = run.Logon();
        args.push_back(c.name + "=" + c.value);
        args.push_back("logfile=" + run.logFile);
        EXPECT_EQ(run.Run(args), 2) << readFile(run.output);
        EXPECT_EQ(LogLines(run.logFile), c.lines);
    }
}

} // namespace
} // namespace tarnwick::test
