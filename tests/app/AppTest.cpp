/*
 * Tests the application object's life: the accessors before any instance exists, one instance at a
 * time, command-line runs that free the instance and clear the published factories, and windowed
 * runs that keep an exception log under XDG_DATA_HOME. TTestApp stands in for the window by
 * recording what it saw and logging one error line and one debug line. The last test starts the
 * built program without a display and checks its one-line refusal.
 */
#include "app/Tarnwick.h"
#include "convert/PublishedFactories.h"
#include "factory/MessageOf.h"
#include "platform/Exception.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace tarnwick;
using tarnwick::test::messageOf;
using tarnwick::test::TempDir;

namespace {

// The program's chain with a window that records what it saw.
class TTestApp : public TCorvand {
public:
    std::string ConversionName() const override { return "JsonToPG"; }
    void RunGUI() override
    {
        // Read during the run, because the exception log is already freed once Run returns.
        sawGUIMode = IsGUIMode();
        sawErrorLog = ErrorLog() != nullptr;
        // The error line should reach exception.log and the debug line below should not; the
        // windowed test checks both.
        TLog::Global().Error("window failure");
        TLog::Global().Debug("not for the exception log");
    }
    bool sawGUIMode = false;
    bool sawErrorLog = false;
};

class AppTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        RegisterStartupClasses();
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    // Sets the arguments that the next instance reads; argv[0] supplies the executable name that
    // ExeName returns.
    static void commandLine(std::vector<const char*> argv) { TApp::SetCommandLine(static_cast<int>(argv.size()), argv.data()); }
};

} // namespace

TEST_F(AppTest, AccessorsWithoutAnInstanceFail)
{
    ASSERT_FALSE(TApp::HasInstance());
    EXPECT_EQ(messageOf([] { TApp::Instance(); }), "TApp not create.");
    EXPECT_EQ(messageOf([] { TConvertApp::ConvertApp(); }), "TConvertApp not create.");
    EXPECT_EQ(messageOf([] { TDBConvertApp::DBConvertApp(); }), "TDBConvertApp not create.");
    EXPECT_FALSE(TApp::IsGUIMode());
}

TEST_F(AppTest, TheSingleInstanceOwnsTheFactoriesAndFreesItselfAfterRun)
{
    // --help is an argument, so the instance runs as a command line and prints usage without
    // connecting.
    commandLine({"/opt/bin/Tarnwick.EXE", "--help"});
    TTarnwick& app = TTarnwick::Instance();
    EXPECT_EQ(&TTarnwick::Instance(), &app);
    EXPECT_EQ(&TConvertApp::ConvertApp(), &app);
    EXPECT_EQ(app.ExeName(), "Tarnwick.EXE");   // the name as it is, extension kept
    EXPECT_TRUE(app.IsCommandLine());
    EXPECT_EQ(app.SourceDBType(), "");
    EXPECT_EQ(app.DestDBType(), "Postgres");
    EXPECT_EQ(app.SourceDBObjectFactory(), nullptr);
    ASSERT_NE(app.DestDBObjectFactory(), nullptr);
    EXPECT_EQ(app.DestDBObjectFactory()->GetDBType(), "Postgres");
    EXPECT_EQ(app.DestConvertObjectFactory().GetDBType(), "Postgres");
    EXPECT_EQ(app.SourceConvertObjectFactory().GetConnection(), nullptr);
    EXPECT_EQ(app.GetSourceLogonOption(), nullptr);
    EXPECT_NE(app.GetDestLogonOption(), nullptr);
    EXPECT_EQ(app.GetDestDBInfo(), "");   // not connected
    EXPECT_EQ(PublishedFactories().SessionObjectFactory, &app.SessionObjectFactory());
    EXPECT_EQ(PublishedFactories().DestDBObjectFactory, app.DestDBObjectFactory());
    EXPECT_NE(app.GetSystemInfo().find("\r\nSystem Decimal Separator: "), std::string::npos);

    // A second application object is refused without a message.
    EXPECT_THROW(TTestApp(), AbortException);

    testing::internal::CaptureStdout();
    // Run frees the instance and clears the published factories, so app is not touched after this
    // call.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Usage: Tarnwick.EXE"), std::string::npos);
    EXPECT_FALSE(TApp::HasInstance());
    EXPECT_EQ(PublishedFactories().SessionObjectFactory, nullptr);
    EXPECT_EQ(PublishedFactories().DestDBObjectFactory, nullptr);
}

TEST_F(AppTest, AnyArgumentRunsTheCommandLineAndAFailureGivesItsExitCode)
{
    commandLine({"tarnwick", "no-such-argument"});
    TTarnwick& app = TTarnwick::Instance();
    // An argument the command line does not know ends the run with exit code 2.
    EXPECT_EQ(app.Run(), 2);
    EXPECT_FALSE(TApp::HasInstance());
    EXPECT_FALSE(TApp::IsGUIMode());
}

TEST_F(AppTest, WindowedRunSetsGUIModeAndKeepsAnExceptionLog)
{
    // Only the program name and no arguments, so the run opens the window.
    commandLine({"tarnwick-test"});
    {
        TTestApp app;
        app.Initialize();
        EXPECT_FALSE(app.IsCommandLine());
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(app.sawGUIMode);
        EXPECT_TRUE(app.sawErrorLog);
        EXPECT_TRUE(TApp::IsGUIMode());   // never reset while the object lives
        EXPECT_EQ(ErrorLog(), nullptr);    // freed after the window
    }
    EXPECT_FALSE(TApp::HasInstance());
    // The log sits under XDG_DATA_HOME in a folder named after the executable.
    const std::string log = test::readFile(dir.file("data/tarnwick-test/exception.log"));
    EXPECT_NE(log.find("window failure"), std::string::npos);
    EXPECT_EQ(log.find("not for the exception log"), std::string::npos);
}

TEST_F(AppTest, LogFolderThatCannotBeMadeEndsTheWindowedRun)
{
    ::setenv("XDG_DATA_HOME", dir.write("blocker", "file").c_str(), 1);
    commandLine({"tarnwick-test"});
    TTestApp app;
    app.Initialize();
    EXPECT_EQ(messageOf([&] { app.Run(); }), "Cannot create \"" + dir.file("blocker") + "/tarnwick-test\"");
}

TEST_F(AppTest, UnhandledExceptionsAreLoggedAndReportedOnlyInAWindow)
{
    // The argument x=1 makes this a command-line run, so HandleException logs the exception but
    // writes no report.
    commandLine({"tarnwick-test", "x=1"});
    TTestApp app;
    TMemoryLogAppender log;
    log.SetErrorLevel();
    TLog::Global().AddAppender(&log);
    testing::internal::CaptureStderr();
    app.HandleException(Exception("lost connection"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // no window: no report
    TLog::Global().RemoveAppender(&log);
    EXPECT_NE(log.GetText().find("lost connection"), std::string::npos);
}

TEST(DBTypeAlias, ShortNames)
{
    // The lookup is case-sensitive: "pg" does not map. A name with no alias, such as "Json",
    // passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {{"My", "Mysql"},   {"Ora", "Oracle"}, {"PG", "Postgres"},
                                                         {"Sql", "MsSql"},  {"Mdb", "Access"}, {"pg", "pg"},
                                                         {"Json", "Json"}};
    for (const auto& [alias, type] : cases)
        EXPECT_EQ(TDBConvertApp::NormaliseDBTypeAlias(alias), type) << alias;
}

TEST(Program, WithoutADisplayTheWindowRunSaysSoInOneLine)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    // env -u removes every display variable and no argument is given, so the program attempts a
    // windowed start with no display.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME='" + dir.path() +
                                "' '" + TARNWICK_BINARY + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string text = test::readFile(out);
    // Exactly one newline: the refusal is a single line that names --help and the missing display.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("--help"), std::string::npos) << text;
    EXPECT_NE(text.find("display"), std::string::npos) << text;
}
