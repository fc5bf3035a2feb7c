// The unattended run: arguments, logon choice, workspace, session and SQL
// script, the log file's lines and the exit code.
#include "CmdLineFixtures.h"
#include "app/CmdLineProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick::test {
namespace {

// One isolated run: its own temporary folder, log path, factory and fake database. exitCode stays
// -1 until Run is called.
struct CmdLineRun {
    TempDir dir;
    std::string logFile = dir.file("run.log");
    TLineFileSessionFactory factory;
    TFakeDatabase database;
    int exitCode = -1;

    // A fresh processor is built on each call, and its factory and database are set before
    // Execute. Repeated Run calls on one object therefore share only the log file and the fake
    // database's Calls.
    bool Run(std::vector<std::string> args, bool withLogFile = true)
    {
        if (withLogFile)
            args.push_back("logfile=" + logFile);
        TDBConvertCmdLineProcessor processor;
        processor.SetSessionObjectFactory(&factory);
        processor.SetDestDatabase(&database);
        const bool result = processor.Execute(args);
        exitCode = processor.ExitCode();
        return result;
    }
    std::vector<std::string> Lines() const { return LogLines(logFile); }
    // Writes the records as name.txt and a session name.jif pointing at it, and returns the
    // session path.
    std::string Session(const std::string& name, const std::string& records, int errorsToAllow = 50)
    {
        const std::string data = dir.write(name + ".txt", records);
        return dir.write(name + ".jif", SessionText(data, errorsToAllow));
    }
};

TEST(CmdLineSuite, UnknownArgumentOnlyAttemptsTheLogonAndFails)
{
    CmdLineRun run;
    // No logon argument and no session ini to read: neither logon method is called, yet the error
    // still reaches the log file.
    EXPECT_FALSE(run.Run({"colour=blue"}));
    EXPECT_EQ(run.Lines(), std::vector<std::string>{"[error]\tCan not logon Target DB, no cmd params, no ini values."});
    EXPECT_TRUE(run.database.Calls.empty());
    EXPECT_EQ(run.exitCode, 2);
}

TEST(CmdLineSuite, CleanSessionRunsWithTheLogonOfItsTargetDBSection)
{
    CmdLineRun run;
    const std::string session = run.Session("orders", "1,Anna\n2,Bert\n3,Carl\n");
    ASSERT_TRUE(run.Run({"SESSION=" + session}));
    EXPECT_EQ(run.database.Calls, std::vector<std::string>{"ini orders.jif TargetDB"});
    // The "00:00:00" line assumes a three-row run finishes within the first second.
    EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                               "[info]\t" + session,
                               "Start Convert",
                               "[info]\tSourceOptions.PrepareConvert",
                               "From File: " + run.dir.file("orders.txt"),
                               "To Table: \"public\".\"orders\"",
                               "3 records    Elapsed: 00:00:00",
                               "Total Convert Records: 3",
                               "End Convert",
                           }));
    EXPECT_EQ(run.exitCode, 0);
}

// The expected exit codes are 0 for a clean run, 1 for a partial run and 2 for a failed run.
TEST(CmdLineSuite, ExitCodeTellsPartlyFromFailed)
{
    struct Case {
        const char* records;
        int errorsToAllow;
        int exitCode;
    };
    const Case cases[] = {
        {"1,Anna\nbad,Bert\n3,Carl\n", 50, 1},   // a rejected record: partly
        {"bad,A\nbad,B\n3,C\n", 1, 1},           // stopped by the error limit: partly
        {"", 50, 2},                             // the source cannot be opened: failed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        CmdLineRun run;
        run.Run({"session=" + run.Session("orders", c.records, c.errorsToAllow)});
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

TEST(CmdLineSuite, SessionFileProblemsAreLoggedAndFail)
{
    CmdLineRun run;
    // The file exists, but the upper-case extension makes it an invalid session rather than a
    // missing one.
    const std::string upper = run.dir.write("orders.JIF", SessionText("x.txt"));
    const std::string missing = run.dir.file("missing.jif");
    struct Case {
        std::string session;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {missing, {"[error]\tsession file: " + missing + " not exists."}},
        {upper, {"[info]\t" + upper, "[error]\tinvalid session file: " + upper}},
    };
    for (const Case& c : cases) {
        // The same run object serves both cases, so the log is removed first; Calls keeps growing,
        // which is why only back() is checked.
        std::filesystem::remove(run.logFile);
        // Execute returns true here even though the exit code is 2, because the logon itself
        // succeeded.
        EXPECT_TRUE(run.Run({"session=" + c.session, "server=127.0.0.1"}));
        EXPECT_EQ(run.Lines(), c.lines);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.database.Calls.back(), "params");   // "server" selects the command-line logon
    }
}

TEST(CmdLineSuite, WorkspaceGoesOnAfterAMissingOrEmptyLine)
{
    CmdLineRun run;
    const std::string good = run.Session("orders", "1,Anna\n");
    const std::string missing = run.dir.file("gone.jif");
    // The middle blank line yields an empty session name, logged as "session file:  not exists."
    // with two spaces. The run carries on to the good session, but the earlier errors still make
    // the exit code 2.
    const std::string workspace = run.dir.write("all.txt", missing + "\r\n\r\n" + good + "\r\n");
    ASSERT_TRUE(run.Run({"workspace=" + workspace, "session=" + good}));
    const auto lines = run.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"[info]\t" + workspace, "[error]\tsession file: " + missing + " not exists.",
                                        "[error]\tsession file:  not exists.", "[info]\t" + good, "Start Convert"}));
    EXPECT_EQ(lines.back(), "End Convert");
    EXPECT_EQ(run.exitCode, 2);

    CmdLineRun missingWorkspace;
    // "database=db" supplies a command-line logon, so the run gets as far as the workspace check.
    missingWorkspace.Run({"workspace=" + missing, "database=db"});
    EXPECT_EQ(missingWorkspace.Lines(), std::vector<std::string>{"[error]\tworkspace file: " + missing + " not exists."});
    EXPECT_EQ(missingWorkspace.exitCode, 2);
}

TEST(CmdLineSuite, WorkspaceWithoutSessionOrLogonArgumentsRunsNothing)
{
    CmdLineRun run;
    const std::string workspace = run.dir.write("all.txt", run.Session("orders", "1,Anna\n") + "\n");
    // A workspace alone does not lead to the logon of the session's [TargetDB] section, so the run
    // stops at the logon error.
    run.Run({"workspace=" + workspace});
    EXPECT_EQ(run.Lines(), std::vector<std::string>{"[error]\tCan not logon Target DB, no cmd params, no ini values."});
    EXPECT_EQ(run.exitCode, 2);
}

TEST(CmdLineSuite, FailedLogonRunsNothing)
{
    CmdLineRun run;
    run.database.Succeeds = false;
    const std::string session = run.Session("orders", "1,Anna\n");
    // Any unrecognised name=value still counts as a command-line logon parameter, as the single
    // "params" call shows. A failed logon of this kind leaves no log file at all.
    EXPECT_FALSE(run.Run({"session=" + session, "my_server_name=x"}));
    EXPECT_EQ(run.database.Calls, std::vector<std::string>{"params"});
    EXPECT_FALSE(std::filesystem::exists(run.logFile));
    EXPECT_EQ(run.exitCode, 2);
}

TEST(CmdLineSuite, WithoutLogfileNoFileIsWritten)
{
    CmdLineRun run;
    const std::string session = run.Session("orders", "1,Anna\nbad,Bert\n");
    // Counts the folder's entries before the run; an equal count afterwards shows that neither a
    // log nor any other file was created.
    const auto before = std::distance(std::filesystem::directory_iterator(run.dir.path()), {});
    run.Run({"session=" + session}, false);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.dir.path()), {}), before);
    EXPECT_EQ(run.exitCode, 1);
}

TEST(CmdLineSuite, LogfileNamingAnInputIsNeverWritten)
{
    CmdLineRun run;
    const std::string session = run.Session("orders", "1,Anna\n");
    const std::string data = run.dir.file("orders.txt");
    // The data file, the same file reached through "/./", and the session file itself must each be
    // refused as a log target. Both inputs must keep their exact content.
    for (const std::string& input : {data, run.dir.path() + "/./orders.txt", session}) {
        SCOPED_TRACE(input);
        TDBConvertCmdLineProcessor processor;
        processor.SetSessionObjectFactory(&run.factory);
        processor.SetDestDatabase(&run.database);
        processor.Execute({"session=" + session, "logfile=" + input});
        EXPECT_EQ(processor.ExitCode(), 2);
        EXPECT_EQ(readFile(data), "1,Anna\n");
        EXPECT_EQ(readFile(session), SessionText(data));
    }
}

TEST(CmdLineSuite, UnwritableLogfileFailsTheRun)
{
    CmdLineRun run;
    const std::string session = run.Session("orders", "1,Anna\n");
    TDBConvertCmdLineProcessor processor;
    processor.SetSessionObjectFactory(&run.factory);
    processor.SetDestDatabase(&run.database);
    processor.Execute({"session=" + session, "logfile=" + run.dir.file("no/such/folder/run.log")});
    EXPECT_EQ(processor.ExitCode(), 2);
}

TEST(CmdLineSuite, SqlScriptRunsOnTheDestination)
{
    CmdLineRun run;
    const std::string script = run.dir.write("fix.sql", "update orders set name = 'x';");
    ASSERT_TRUE(run.Run({"sql=" + script, "database=db"}));
    EXPECT_EQ(run.database.Script, "update orders set name = 'x';");
    EXPECT_EQ(run.Lines(), (std::vector<std::string>{"[info]\tstart execute sql.", "[info]\tupdate orders set name = 'x';",
                                                     "[info]\tend execute sql."}));
    EXPECT_EQ(run.exitCode, 0);

    CmdLineRun failing;
    // The error text has two lines; only the first, the statement, is expected in the log.
    failing.database.ScriptError = "update orders\r\nrelation \"orders\" does not exist";
    failing.Run({"dest_sql=" + failing.dir.write("fix.sql", "update orders"), "database=db"});
    EXPECT_EQ(failing.Lines().at(2), "[error]\texception: update orders");
    EXPECT_EQ(failing.exitCode, 2);

    CmdLineRun noSource;   // this program has no source database
    // Only sql and dest_sql have somewhere to run, so source_sql is logged as unusable and fails.
    noSource.Run({"source_sql=" + script, "database=db"});
    EXPECT_EQ(noSource.Lines(),
              std::vector<std::string>{"[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."});
    EXPECT_EQ(noSource.exitCode, 2);
}

TEST(CmdLineSuite, ParamValuesAndHelp)
{
    TDBConvertCmdLineProcessor processor;
    CmdLineRun run;
    processor.SetDestDatabase(&run.database);
    const std::string logFile = run.dir.file("a b.log");
    // The expected values show that names ignore case, the first of two duplicate names wins,
    // surrounding spaces and double quotes are removed, and a word without '=' has an empty value.
    // The log name containing a space is still created.
    processor.Execute({"Session= first.jif ", "session=second.jif", "logfile=\"" + logFile + "\"", "loose"});
    EXPECT_EQ(processor.ParamValue("SESSION"), "first.jif");
    EXPECT_EQ(processor.ParamValue("logfile"), logFile);
    EXPECT_EQ(processor.ParamValue("loose"), "");
    EXPECT_TRUE(std::filesystem::exists(logFile));

    EXPECT_TRUE(TCmdLineProcessor::IsHelpRequest({"--help"}));
    EXPECT_FALSE(TCmdLineProcessor::IsHelpRequest({"session=x.jif"}));
    const std::string usage = TCmdLineProcessor::UsageText("tarnwick");
    // The usage text must list each exit code with two spaces on both sides.
    for (const char* code : {"  0  ", "  1  ", "  2  "})
        EXPECT_NE(usage.find(code), std::string::npos) << code;
}

} // namespace
} // namespace tarnwick::test
