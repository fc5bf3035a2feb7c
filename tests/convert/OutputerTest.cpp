// Report lines of the command-line outputer, the elapsed-time text and the
// terminal progress line.
#include "ConvertFixtures.h"
#include "convert/ConvertStatus.h"
#include "convert/Outputer.h"
#include "convert/ProgressMonitor.h"
#include "convert/TerminalProgressMonitor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tarnwick::test {
namespace {

// Input is milliseconds, and the seconds left over are rounded half to even: 65400 is 65.4 s,
// shown as 00:01:05; 60500 leaves 0.5 s, shown as 00; 61500 leaves 1.5 s, shown as 02. Hours are
// not capped, and negative input shows as zero.
TEST(OutputerSuite, FormatElapsed)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"},         {65400, "00:01:05"},       {59499, "00:00:59"},
        {59500, "00:00:60"},     {60500, "00:01:00"},       {61500, "00:01:02"},
        {3723000, "01:02:03"},   {360000000, "100:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(FormatElapsed(ms), text) << ms;
}

TEST(OutputerSuite, EndLineCarriesDescriptionsCountsAndErrors)
{
    TempDir dir;
    TConvertStatus status;
    TLogConvertOutputer outputer;
    outputer.SetLogFile(dir.file("run.log"));
    outputer.SetStatus(&status);
    outputer.Bind();
    status.Start();
    status.ConvertedRows = 998;
    status.ErrorCount = 2;
    status.SourceDesc = "From File: /data/orders.json";
    status.DestDesc = "To Table: \"orders\"";
    // Moves the start back 65.4 seconds, so the elapsed text begins "00:0".
    status.StartTick -= 65400;
    // The first Finish writes both descriptions and a count line with the two errors appended.
    status.Finish();
    status.SourceDesc.clear();   // without both descriptions only the count line is written
    status.ErrorCount = 0;
    status.Finish();
    auto lines = LogLines(dir.file("run.log"));
    // Three lines come from the first Finish and one from the second.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "From File: /data/orders.json");
    EXPECT_EQ(lines[1], "To Table: \"orders\"");
    EXPECT_EQ(lines[2].substr(0, 28), "998 records    Elapsed: 00:0");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 26), ".  2 rows can not convert.");
    EXPECT_EQ(lines[3].find("998 records    Elapsed: "), 0u);
    EXPECT_EQ(lines[3].find("rows can not"), std::string::npos);
}

TEST(OutputerSuite, WithoutLogFileNothingIsWrittenAndAnUnwritableOneRaises)
{
    TempDir dir;
    TLogConvertOutputer outputer;
    outputer.Output("nothing");   // no file name: no file
    outputer.SetLogFile(dir.file("missing/folder/run.log"));
    // A log in a folder that does not exist throws on the first write.
    EXPECT_THROW(outputer.Output("line"), Exception);
}

TEST(OutputerSuite, TerminalLineShowsCountRateElapsedAndTotal)
{
    TTerminalProgressMonitor monitor(stderr);
    monitor.SetTotal(200);
    // 50 of 200 is 25 %, and 50 records in 2000 ms is 25 records/s.
    EXPECT_EQ(monitor.LineText(50, 2000), "50 / 200 records (25 %)    25 records/s    Elapsed: 00:00:02");
    // A negative total drops "/ total" and the percentage; zero elapsed gives a rate of 0.
    monitor.SetTotal(-1);
    EXPECT_EQ(monitor.LineText(50, 0), "50 records    0 records/s    Elapsed: 00:00:00");
}

TEST(OutputerSuite, ProgressGoesToTheTerminalStreamOnlyNeverIntoTheLog)
{
    TempDir dir;
    // A temporary file stands in for the terminal so its output can be read back.
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    TListReader reader("/data/orders.json", {"id"}, {{"1"}, {"2"}, {"3"}});
    TListWriter writer({"id"});
    TTestSession session({&reader}, &writer);
    TLogConvertOutputer outputer;
    outputer.SetLogFile(dir.file("run.log"));
    outputer.SetProgressMonitor(std::make_unique<TTerminalProgressMonitor>(terminal));
    TConvertSessionExecutor executor;
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    ASSERT_TRUE(executor.Execute());

    std::rewind(terminal);
    char buffer[512] = {};
    const std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, terminal);
    std::fclose(terminal);
    const std::string shown(buffer, size);
    // Each redraw starts with a carriage return, the last one shows 3 of 3, and a newline closes
    // the line.
    EXPECT_NE(shown.find("\r3 / 3 records (100 %)"), std::string::npos);
    EXPECT_EQ(shown.back(), '\n');
    const std::string log = readFile(dir.file("run.log"));
    // The log must carry neither the rate text nor escape characters.
    EXPECT_EQ(log.find("records/s"), std::string::npos);
    EXPECT_EQ(log.find("\x1b"), std::string::npos);
}

} // namespace
} // namespace tarnwick::test
