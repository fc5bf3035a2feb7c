/*
 * Checks that a logger sends each message only to appenders whose level admits it and prefixes it
 * with its level, and that logger names are looked up regardless of case. It also covers the
 * global logger feeding a debug memory log, how often the memory appender trims itself, and the
 * timestamped lines written to log files. The last test checks how the per-user data folder is
 * found and created.
 */
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/LocaleSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <regex>

using namespace tarnwick;

namespace {

// Stores each text exactly as it arrives, so the tests see the level prefix the logger adds.
class CollectingAppender : public TLogAppender {
public:
    std::vector<std::string> lines;
    void Append(const std::string& text) override { lines.push_back(text); }
};

} // namespace

TEST(Logger, RoutesByAppenderLevelWithPrefixes)
{
    TLogger logger;
    CollectingAppender info, error;
    // The info appender receives info and above, while the error appender receives error and
    // fatal. Level 7 is the one exception noted below.
    info.SetInfoLevel();
    error.SetErrorLevel();
    logger.AddAppender(&info);
    logger.AddAppender(&error);

    // Debug is below both levels, so neither appender records it.
    logger.Debug("d");
    logger.Info("i");
    logger.Error("e");
    logger.Log(7, "seven");   // level 7 passes every appender but is prefixed as debug
    logger.Log(llWarn, "w");
    logger.Log(llFatal, "f");

    // Every line is "[level]", a tab, and then the text.
    EXPECT_EQ(info.lines, (std::vector<std::string>{"[info]\ti", "[error]\te", "[debug]\tseven", "[warn]\tw",
                                                    "[fatal]\tf"}));
    EXPECT_EQ(error.lines, (std::vector<std::string>{"[error]\te", "[debug]\tseven", "[fatal]\tf"}));
}

TEST(Logger, RegistryIgnoresCaseAndGlobalFeedsDebugMemoryLog)
{
    // The "global" name and Global() give the same object, and the names below differ only in
    // case.
    EXPECT_EQ(&TLog::GetLogger("global"), &TLog::Global());
    EXPECT_EQ(&TLog::GetLogger("CMDLINE"), &TLog::GetLogger("cmdline"));
    TDebugHelper::ClearLog();
    TLog::Global().Debug("hello debug log");
    // The text before the tab is not checked, only the level, the message and the CRLF ending.
    EXPECT_NE(TDebugHelper::GetLogText().find("\t[debug]\thello debug log\r\n"), std::string::npos);

    EXPECT_FALSE(TDebugHelper::IsLogged("/data/a.json"));
    // Marking a name is remembered until ClearLog, which empties both the text and the set of
    // marked names.
    TDebugHelper::MarkLogged("/data/a.json");
    EXPECT_TRUE(TDebugHelper::IsLogged("/data/a.json"));
    TDebugHelper::ClearLog();
    EXPECT_FALSE(TDebugHelper::IsLogged("/data/a.json"));
    EXPECT_EQ(TDebugHelper::GetLogText(), "");
}

TEST(MemoryLogAppender, TrimsOnlyOnEveryThousandAndFirstAppend)
{
    TMemoryLogAppender memory;
    // 1000 lines of 100 bytes pass the limit long before any check.
    memory.MaxLength = 1024;
    const std::string longLine(100, 'x');
    for (int i = 0; i < 1000; ++i)
        memory.Append(longLine);
    EXPECT_EQ(memory.Lines.size(), 1000u);   // no check has run yet

    memory.Append(longLine);
    const std::string text = memory.GetText();
    // On append 1001 the text is cut to exactly 1024 bytes. The front is replaced by dots, and the
    // cut still ends on a line's CRLF.
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(MemoryLogAppender, UnlimitedWhenMaxLengthIsZero)
{
    TMemoryLogAppender memory;
    // With no MaxLength set, 3000 appends pass three checks and every line is kept.
    for (int i = 0; i < 3000; ++i)
        memory.Append("line");
    EXPECT_EQ(memory.Lines.size(), 3000u);
    memory.Clear();
    EXPECT_EQ(memory.GetText(), "");
}

TEST(WriteLogLine, AppendsTimeStampedCrLfLines)
{
    test::TempDir dir;
    const std::string file = dir.file("run.log");
    // Both this call and the file appender below append to the same file, so the file ends with
    // two lines in order.
    WriteLogLine(file, "[info]\tstart execute sql.");
    TFileLogAppender appender(file);
    TLogger logger;
    logger.AddAppender(&appender);
    logger.Info("second");

    const std::string content = test::readFile(file);
    // Each line is "[date time:milliseconds]", a space, the text and CRLF.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\tstart execute sql\.\r\n)"
                          R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[info\]\tsecond\r\n)");
    EXPECT_TRUE(std::regex_match(content, line)) << content;
}

TEST(WriteLogLine, EmptyNameDoesNothingAndMissingFolderThrows)
{
    // An empty file name turns both writers into no-ops, whereas a folder that does not exist
    // makes the write throw.
    EXPECT_NO_THROW(WriteLogLine("", "ignored"));
    TFileLogAppender none("");
    EXPECT_NO_THROW(none.Append("ignored"));
    test::TempDir dir;
    EXPECT_THROW(WriteLogLine(dir.file("missing/run.log"), "x"), Exception);
}

TEST(GetAppDataFolder, CreatesFolderUnderXdgDataHome)
{
    test::TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    // The folder is created under XDG_DATA_HOME, and the path is returned with a trailing slash.
    EXPECT_EQ(GetAppDataFolder("Tarnwick"), dir.path() + "/Tarnwick/");
    setenv("XDG_DATA_HOME", (dir.path() + "/file").c_str(), 1);
    // A plain file sits where the parent folder should be, so creating the folder has to fail.
    dir.write("file", "not a folder");
    try {
        GetAppDataFolder("Tarnwick");
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Cannot create \"" + dir.path() + "/file/Tarnwick\"");
    }
    unsetenv("XDG_DATA_HOME");
}
