// Whole sessions through the executor, checked against the run's log file.
#include "ConvertFixtures.h"
#include "convert/GridDataConverter.h"
#include "convert/Outputer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick::test {
namespace {

// Builds count two-column rows with ids first to first+count-1, each paired with "name <id>";
// Numbered(3, 2) gives {"3", "name 3"} and {"4", "name 4"}. The id text is also what FailWriteOn
// keys on and what the log's "Value:" lines show.
TRows Numbered(int first, int count)
{
    TRows rows;
    for (int i = first; i < first + count; ++i)
        rows.push_back({std::to_string(i), "name " + std::to_string(i)});
    return rows;
}

// Column names matching the two values per row that Numbered makes; readers and writers share them
// so read and write column counts agree.
const std::vector<std::string> kNames{"id", "name"};

// One run's plumbing: a temporary folder for the log, the outputer that writes it and the
// executor. dir is declared before logFile because logFile's initializer calls dir.file, and
// members are initialized in declaration order.
struct ExecutorRun {
    TempDir dir;
    std::string logFile = dir.file("run.log");
    TLogConvertOutputer outputer;
    TConvertSessionExecutor executor;

    // Points the outputer at the log and gives the executor the session and outputer, then
    // executes. The session is only held by pointer, so it must outlive the call. Tests assert the
    // return is true even when items fail, and read the result from Outcome() instead.
    bool Run(TTestSession& session)
    {
        outputer.SetLogFile(logFile);
        executor.SetSession(&session);
        executor.SetOutputer(&outputer);
        return executor.Execute();
    }
    // Reads back the log written during Run, one entry per line.
    std::vector<std::string> Lines() const { return LogLines(logFile); }
};

// A single item's report ends with the total and "End Convert" and has no "Total N files" block;
// that block appears only in the multi-file tests.
TEST(ExecutorSuite, CleanOneToOneRunReportsRecordsAndNoItemSummary)
{
    TListReader reader("/data/orders.json", kNames, Numbered(1, 3));
    TListWriter writer(kNames);
    TTestSession session({&reader}, &writer);
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));

    EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                               "Start Convert",
                               "From File: /data/orders.json",
                               "To Table: \"public\".\"orders\"",
                               "3 records    Elapsed: 00:00:00",
                               "Total Convert Records: 3",
                               "End Convert",
                           }));
    EXPECT_EQ(writer.Written.size(), 3u);
    EXPECT_EQ(writer.BeforeWorkCalls, 1);
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Success);
    // After a clean run the source file is moved and the reader is closed exactly once.
    EXPECT_EQ(session.Moved, std::vector<std::string>{"/data/orders.json"});
    EXPECT_EQ(reader.Closed, 1);
    EXPECT_FALSE(session.BadFile().HasBadRecords());
}

TEST(ExecutorSuite, ErrorLimitStopsTheRunAndReportsEachError)
{
    // Ten rows, writes of ids 2 to 6 fail, and three errors are allowed. Rows 2, 3, 4 and 5 fail,
    // and the fourth error exceeds the limit, so the run stops before id 6: one record converted,
    // four in the bad file, outcome Partly.
    TListReader reader("/data/orders.json", kNames, Numbered(1, 10));
    // Row index 2 holds id 3, so "Zürich" shows in the Row 3 block; its expected Length is 6, its
    // character count.
    reader.Rows[2][1] = "Zürich";
    TListWriter writer(kNames);
    for (int id = 2; id <= 6; ++id)
        writer.FailWriteOn[std::to_string(id)] = "duplicate key " + std::to_string(id);
    TTestSession session({&reader}, &writer);
    session.ErrorsToAllow = 3;
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));

    const std::vector<std::string> expected{
        "Start Convert",
        "Write Data Error, at:  Row 2", "Col: 0  Value: 2  Length: 1", "Col: 1  Value: name 2  Length: 6", "",
        "duplicate key 2",
        "Write Data Error, at:  Row 3", "Col: 0  Value: 3  Length: 1", "Col: 1  Value: Zürich  Length: 6", "",
        "duplicate key 3",
        "Write Data Error, at:  Row 4", "Col: 0  Value: 4  Length: 1", "Col: 1  Value: name 4  Length: 6", "",
        "duplicate key 4",
        "Write Data Error, at:  Row 5", "Col: 0  Value: 5  Length: 1", "Col: 1  Value: name 5  Length: 6", "",
        "duplicate key 5",
        "Maxinum error count (3) exceeded. ",
        "On record index 6, Please see the Bad File: /data/orders_bad.txt.",
        "From File: /data/orders.json",
        "To Table: \"public\".\"orders\"",
        "1 records    Elapsed: 00:00:00.  4 rows can not convert.",
        "Total Convert Records: 1",
        "End Convert",
    };
    EXPECT_EQ(run.Lines(), expected);
    // Records after the limit are not read; the pending rows are still finished.
    EXPECT_EQ(reader.ValuesRead, 5 * 2);
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(session.BadFile().Records.size(), 4u);
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Partly);
    // Only a fully successful item is moved, so a Partly item leaves its source where it is.
    EXPECT_TRUE(session.Moved.empty());
}

TEST(ExecutorSuite, NoLimitTriesEveryRecord)
{
    TListReader reader("/data/orders.json", kNames, Numbered(1, 8));
    // Rows 2 to 7 each give "bad" on reading: six errors in eight rows.
    reader.BadValueRows = {{2, "bad"}, {3, "bad"}, {4, "bad"}, {5, "bad"}, {6, "bad"}, {7, "bad"}};
    TListWriter writer(kNames);
    TTestSession session({&reader}, &writer);
    // Zero allowed errors means no limit here. All eight rows are tried, rows 1 and 8 are written,
    // and the error count reaches six without stopping.
    session.ErrorsToAllow = 0;
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));
    EXPECT_EQ(writer.Written.size(), 2u);
    EXPECT_EQ(run.executor.GetConverter().Status.ErrorCount, 6);
    // A read error logs the row and then the reader's message on its own line, without the
    // per-column lines that write errors list.
    EXPECT_EQ(run.Lines().at(1), "Read Data Error, at:  Row 2");
    EXPECT_EQ(run.Lines().at(2), "bad");
}

TEST(ExecutorSuite, SetOfThreeFilesWhoseSecondFailsToOpen)
{
    TListReader a("/data/a.json", kNames, Numbered(1, 2));
    TListReader b("/data/b.json", kNames, Numbered(3, 2));
    // b fails before any row is read, and the run goes on with c.
    b.OpenError = "Can not find file: /data/b.json";
    TListReader c("/data/c.json", kNames, Numbered(5, 2));
    TListWriter writer(kNames);
    // Batch makes the writer shared by the whole set, so BeforeWork and AfterWork bracket all
    // three items rather than each one.
    writer.Batch = true;
    TTestSession session({&a, &b, &c}, &writer);
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));

    EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                               "Start Convert",
                               "From File: /data/a.json",
                               "To Table: \"public\".\"orders\"",
                               "2 records    Elapsed: 00:00:00",
                               "Convert Failed",
                               "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
                               "Can not find file: /data/b.json",
                               "From File: /data/c.json",
                               "To Table: \"public\".\"orders\"",
                               "2 records    Elapsed: 00:00:00",
                               "Total Convert Records: 4",
                               "End Convert",
                               "Total 3 files",
                               "Converted 3 files",
                               "Succeeded 2 files",
                               "Failed (partly) 1 files",
                               "Failed (partly) files:",
                               "/data/b.json",
                           }));
    // One writer for the set: started once, finished once, with every row.
    EXPECT_EQ(writer.BeforeWorkCalls, 1);
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(writer.Written, (TRows{{"1", "name 1"}, {"2", "name 2"}, {"5", "name 5"}, {"6", "name 6"}}));
    // Only the succeeded items a and c are moved; b stays in place.
    EXPECT_EQ(session.Moved, (std::vector<std::string>{"/data/a.json", "/data/c.json"}));
    // One failed item makes the whole set Failed, although two of three files succeeded.
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Failed);
}

// The total says how many rows the run left in the table, those of a failed item included.
TEST(ExecutorSuite, RowsOfAnItemThatFailsMidwayCountInTheTotal)
{
    TListReader a("/data/a.json", kNames, Numbered(1, 2));
    TListReader b("/data/b.json", kNames, Numbered(3, 4));
    TListWriter writer(kNames);
    // a writes ids 1 and 2, and b writes 3 and 4. Then id 5 is refused, and with a bad-file
    // capacity of zero that row cannot be set aside, so b fails. The total is 2 + 2 = 4.
    writer.FailWriteOn["5"] = "refused";
    TTestSession session({&a, &b}, &writer);
    session.BadFile().Capacity = 0;   // the refused row cannot be kept, which fails the item
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));

    EXPECT_EQ(writer.Written, (TRows{{"1", "name 1"}, {"2", "name 2"}, {"3", "name 3"}, {"4", "name 4"}}));
    const auto lines = run.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Total Convert Records: 4"), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Failed);
}

TEST(ExecutorSuite, FileInUseGetsTheCloseItHint)
{
    TListReader reader("/data/orders.json", kNames, Numbered(1, 2));
    // An open error with this text makes the executor add a hint after the error line.
    reader.OpenError = "I/O error 32 ";
    TListWriter writer(kNames);
    TTestSession session({&reader}, &writer);
    ExecutorRun run;
    ASSERT_TRUE(run.Run(session));
    // Index 4 follows "Start Convert", "Convert Failed", the exception line and the error text.
    EXPECT_EQ(run.Lines().at(4), "Please close data file if it is opened in other application.");
}

// b, the last item, fails on open. The shared writer must still get its single AfterWork call,
// carrying only a's two rows.
TEST(ExecutorSuite, SharedWriterIsFinishedWhenTheLastItemFailsBeforeItsEnd)
{
    TListReader a("/data/a.json", kNames, Numbered(1, 2));
    TListReader b("/data/b.json", kNames, Numbered(3, 2));
    b.OpenError = "Can not find file: /data/b.json";
    TListWriter writer(kNames);
    writer.Batch = true;
    TTestSession session({&a, &b}, &writer);
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(writer.Written, (TRows{{"1", "name 1"}, {"2", "name 2"}}));
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Failed);
}

TEST(ExecutorSuite, SharedWriterIsStartedByTheFirstItemThatGetsThere)
{
    TListReader a("/data/a.json", kNames, Numbered(1, 2));
    // With a failing on open, BeforeWork is left to b, and it still happens exactly once.
    a.OpenError = "Can not find file: /data/a.json";
    TListReader b("/data/b.json", kNames, Numbered(3, 2));
    TListWriter writer(kNames);
    writer.Batch = true;
    TTestSession session({&a, &b}, &writer);
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));
    EXPECT_EQ(writer.BeforeWorkCalls, 1);
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(writer.Written, (TRows{{"3", "name 3"}, {"4", "name 4"}}));
}

TEST(ExecutorSuite, StopDuringTheSecondOfFiveItemsEndsTheRunAfterIt)
{
    // Five readers a to e, each with ids 1 to 3. unique_ptr keeps each reader at a fixed address
    // while the vector grows, since the session holds raw pointers.
    std::vector<std::unique_ptr<TListReader>> readers;
    std::vector<TListReader*> pointers;
    for (char name = 'a'; name <= 'e'; ++name) {
        readers.push_back(std::make_unique<TListReader>(std::string("/data/") + name + ".json", kNames,
                                                        Numbered(1, 3)));
        pointers.push_back(readers.back().get());
    }
    TListWriter writer(kNames);
    writer.Batch = true;
    TTestSession session(pointers, &writer);
    ExecutorRun run;
    int writes = 0;
    // a gives writes 1 to 3, and b's first two rows give writes 4 and 5, so Stop lands during b.
    writer.OnWrite = [&] {
        if (++writes == 5)   // the second record of the second file
            run.executor.Stop();
    };

    ASSERT_TRUE(run.Run(session));

    const auto lines = run.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Stopped"), 1);
    // The last eight lines: 3 + 2 = 5 records, two items converted, a succeeded and b counted as
    // partly failed, while c to e never started.
    const std::vector<std::string> tail(lines.end() - 8, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Total Convert Records: 5", "End Convert", "Total 5 files",
                                              "Converted 2 files", "Succeeded 1 files", "Failed (partly) 1 files",
                                              "Failed (partly) files:", "/data/b.json"}));
    // c, at index 2, is never opened after the stop.
    EXPECT_EQ(readers[2]->Opened, 0);
    // The shared writer is finished although its last item never ran.
    EXPECT_EQ(writer.AfterWorkCalls, 1);
    EXPECT_EQ(writer.Written.size(), 5u);
    // A stopped run ends as Partly, not Failed.
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Partly);
}

TEST(ExecutorSuite, RowWindowSkippingEveryRowFailsTheItem)
{
    TListReader reader("/data/orders.json", kNames, Numbered(1, 10));
    TListWriter writer(kNames);
    TTestSession session({&reader}, &writer);
    // The fields are name, load and skip: load 5 after skipping 10. The reader holds 10 rows, so
    // skip >= total and the item fails before the writer is started.
    session.Rows = {"Part", 5, 10};
    ExecutorRun run;

    ASSERT_TRUE(run.Run(session));
    EXPECT_EQ(run.Lines(), (std::vector<std::string>{
                               "Start Convert",
                               "Convert Failed",
                               "ConvertSessionExecutor.Convert GridDataConverter.Execute Exception",
                               "Error: Skip rows (10) >= Total rows (10)",
                               "Total Convert Records: 0",
                               "End Convert",
                           }));
    EXPECT_EQ(writer.BeforeWorkCalls, 0);
    EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Failed);
}

TEST(ExecutorSuite, RowWindowLoadsExactlyItsRows)
{
    // skip and load form the window; canCount says whether the reader can report its total ahead
    // of reading.
    struct Case {
        int skip, load;
        bool canCount;
        TRows expected;
    };
    // {2, 3} gives ids 3 to 5, and {0, 100} loads past the end and gives all six. {8, 5} without a
    // count yields no rows yet succeeds, whereas a counted reader refuses skip >= total, as the
    // previous test shows.
    const Case cases[] = {
        {2, 3, true, Numbered(3, 3)},
        {2, 3, false, Numbered(3, 3)},
        {0, 100, true, Numbered(1, 6)},
        {8, 5, false, {}},
        {2, 0, true, {}},   // an empty window delivers no rows, not the skipped ones
        {2, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skip " + std::to_string(c.skip) + " load " + std::to_string(c.load));
        TListReader reader("/data/orders.json", kNames, Numbered(1, 6));
        reader.CanCount = c.canCount;
        TListWriter writer(kNames);
        TTestSession session({&reader}, &writer);
        session.Rows = {"part", c.load, c.skip};
        ExecutorRun run;
        ASSERT_TRUE(run.Run(session));
        EXPECT_EQ(writer.Written, c.expected);
        // ConvertedRows must equal the rows the writer actually got.
        EXPECT_EQ(run.executor.GetConverter().Status.ConvertedRows, static_cast<int>(c.expected.size()));
        EXPECT_EQ(run.executor.Outcome(), TRunOutcome::Success);
    }
}

TEST(ExecutorSuite, LogFileNamingTheSourceFileRunsNothingAndWritesNothingIntoIt)
{
    // A real file plus a directory symlink to its folder let each case spell the same source path
    // differently.
    TempDir data;
    const std::string source = data.write("orders.json", "[{\"id\":1}]");
    std::filesystem::create_directory_symlink(data.path(), data.file("link"));
    struct Case {
        std::string outputerLog, sessionLog;
        bool listsSources;   // false: the item's own check finds it
    };
    // The first three are caught by the source listing. The last puts the session log through the
    // symlink with the listing off, leaving the item's own check to catch it.
    const Case cases[] = {
        {data.path() + "/./orders.json", "", true},
        {data.file("link/orders.json"), "", true},
        {"", data.path() + "/x/../orders.json", true},
        {"", data.file("link/orders.json"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputerLog + c.sessionLog);
        TListReader reader(source, kNames, Numbered(1, 2));
        TListWriter writer(kNames);
        TTestSession session({&reader}, &writer);
        session.SessionLogFile = c.sessionLog;
        session.ListSourceFiles = c.listsSources;
        TempDir other;
        const std::string runLog = other.file("run.log");
        TLogConvertOutputer outputer;
        // Cases with an outputer log point the outputer straight at the source. The others log to
        // a separate run.log and put the source path in the session's log instead.
        outputer.SetLogFile(c.outputerLog.empty() ? runLog : c.outputerLog);
        TConvertSessionExecutor executor;
        executor.SetSession(&session);
        executor.SetOutputer(&outputer);
        executor.Execute();
        EXPECT_EQ(executor.Outcome(), TRunOutcome::Failed);
        EXPECT_EQ(reader.Opened, 0);
        EXPECT_EQ(writer.BeforeWorkCalls, 0);
        // The source must be unchanged: no report line may land in it.
        EXPECT_EQ(readFile(source), "[{\"id\":1}]");
        // A log of its own keeps the whole report, the failed item inside its block.
        if (c.outputerLog.empty()) {
            // ConfigOne(0) names item zero, the only item, as where the check failed.
            EXPECT_EQ(LogLines(runLog),
                      (std::vector<std::string>{"Start Convert", "Convert Failed",
                                                "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(0) Exception",
                                                "Log File can not set to Source Data File.", "Total Convert Records: 0",
                                                "End Convert"}));
        }
    }
}

} // namespace
} // namespace tarnwick::test
