// The record loop on its own: error texts and counts, failed groups, the end of
// the writer, column counts and readers that stop moving.
#include "ConvertFixtures.h"
#include "convert/GridDataConverter.h"
#include "log/Log.h"

#include <gtest/gtest.h>

namespace tarnwick::test {
namespace {

const std::vector<std::string> kNames{"id", "name"};

TRows Numbered(int count)
{
    TRows rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({std::to_string(i), "name " + std::to_string(i)});
    return rows;
}

// One converter over one in-memory item, with the error texts it reported.
struct ConverterRun {
    TListReader reader{"/data/orders.json", kNames, Numbered(6)};
    TListWriter writer{kNames};
    TTestSession session{{&reader}, &writer};
    TGridDataConverter converter;
    std::vector<std::string> errors;

    void Run()
    {
        session.ConfigOne(0);
        converter.SetConvertItem(&session.ConvertItem());
        converter.Status.OnError = [this](TConvertStatus& status) { errors.push_back(status.LastError); };
        converter.Execute();
    }
};

TEST(ConverterSuite, SetValueErrorNamesTheFieldAndKeepsTheRecord)
{
    ConverterRun run;
    run.writer.FailSetOn["name 3"] = "TOneByOneExecutor.SetValue name\r\ntoo long";
    run.Run();
    ASSERT_EQ(run.errors.size(), 2u);   // the record error, then the bad-file notice
    EXPECT_EQ(run.errors[0], "Set Value Error, at  Row 3, Col: 1 [name], Value: name 3\r\n"
                             "TOneByOneExecutor.SetValue name\r\ntoo long");
    EXPECT_EQ(run.errors[1], "On record index 7, Please see the Bad File: /data/orders_bad.txt.");
    EXPECT_EQ(run.session.BadFile().Records, std::vector<std::string>{"3;name 3;"});
    EXPECT_EQ(run.writer.Written.size(), 5u);
    EXPECT_EQ(run.converter.Status.ConvertedRows, 5);
    EXPECT_TRUE(run.session.BadFile().Ended);
}

// The record's values are read before they are set: a value before the one
// that cannot be read is still the error reported when the writer refuses it.
TEST(ConverterSuite, AnUnreadableValueIsReportedAfterTheValuesBeforeIt)
{
    struct Case {
        const char* refusedValue;
        std::string error;
    };
    const Case cases[] = {
        {"", "Read Data Error, at:  Row 3\r\nunreadable"},
        {"3", "Set Value Error, at  Row 3, Col: 0 [id], Value: 3\r\nrefused"},
    };
    for (const Case& c : cases) {
        ConverterRun run;
        run.reader.BadValueRows[3] = "unreadable";
        run.reader.BadValueFrom = 1;
        if (*c.refusedValue)
            run.writer.FailSetOn[c.refusedValue] = "refused";
        run.Run();
        ASSERT_FALSE(run.errors.empty()) << c.refusedValue;
        EXPECT_EQ(run.errors[0], c.error);
        EXPECT_EQ(run.writer.Written.size(), 5u);
    }
}

TEST(ConverterSuite, EveryRowOfAFailedGroupIsOneError)
{
    ConverterRun run;
    run.writer.Batch = true;
    run.writer.GroupSize = 3;
    run.writer.FailWriteOn["4"] = "insert failed";
    run.Run();
    EXPECT_EQ(run.converter.Status.ErrorCount, 3);
    EXPECT_EQ(run.converter.Status.ConvertedRows, 3);
    // The failed group goes to the bad file as the writer gives it.
    EXPECT_EQ(run.session.BadFile().Records.at(0), "\r\n4;name 4;");
}

TEST(ConverterSuite, FailedGroupAtTheEndIsCountedAndKept)
{
    ConverterRun run;
    run.writer.Batch = true;
    run.writer.GroupSize = 6;
    run.writer.FinishError = "insert into orders ...\r\nvalue too long";
    std::vector<std::string> ends;
    run.converter.Status.OnEnd = [&](TConvertStatus& status) {
        ends.push_back(std::to_string(status.ConvertedRows) + "/" + std::to_string(status.ErrorCount));
    };
    run.Run();
    EXPECT_EQ(run.errors.at(0), "On record index 7, insert into orders ...\r\nvalue too long");
    EXPECT_EQ(ends, std::vector<std::string>{"0/6"});
    ASSERT_EQ(run.session.BadFile().Records.size(), 1u);
    EXPECT_EQ(run.session.BadFile().Records[0].substr(0, 12), "\r\n1;name 1;\r");
    EXPECT_EQ(run.writer.AfterWorkCalls, 1);
}

// A rejected record that the bad file cannot keep would be lost: the item
// fails with the bad file's reason, however the record was rejected, after the
// records before it reached the writer and were counted; none after it is read.
TEST(ConverterSuite, BadFileThatCannotKeepARecordFailsTheItem)
{
    const std::string full = "Cannot write to the file /data/orders_bad.txt: No space left on device";
    struct Case {
        const char* name;
        bool batch;
        bool byWrite;   // the writer refuses the record as it writes it, not a value
    };
    const Case cases[] = {{"value refused", false, false},
                          {"value refused, rows sent in groups", true, false},
                          {"write refused", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConverterRun run;
        run.writer.Batch = c.batch;
        run.writer.GroupSize = 10;
        for (const std::string row : {"2", "4"}) {
            if (c.byWrite)
                run.writer.FailWriteOn[row] = "refused";
            else
                run.writer.FailSetOn["name " + row] = "refused";
        }
        run.session.BadFile().Capacity = 1;
        try {
            run.Run();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), full);
        }
        EXPECT_EQ(run.errors.back(), "On record index 4, " + full);
        EXPECT_EQ(run.session.BadFile().Records, std::vector<std::string>{"2;name 2;"});
        EXPECT_TRUE(run.session.BadFile().Ended);
        EXPECT_EQ(run.writer.Written, (TRows{{"1", "name 1"}, {"3", "name 3"}}));
        EXPECT_EQ(run.converter.Status.ConvertedRows, 2);
        EXPECT_EQ(run.converter.Status.ErrorCount, 2);
    }

    // The last group fails as the writer finishes, and the bad file takes none of it:
    // the rows go to the error log instead.
    TMemoryLogAppender errorLog;
    errorLog.SetErrorLevel();
    TLog::Global().AddAppender(&errorLog);
    ConverterRun run;
    run.writer.Batch = true;
    run.writer.GroupSize = 6;
    run.writer.FinishError = "insert into orders ...\r\nvalue too long";
    run.session.BadFile().Capacity = 0;
    EXPECT_THROW(run.Run(), Exception);
    TLog::Global().RemoveAppender(&errorLog);
    EXPECT_EQ(run.errors.back(), "On record index 7, " + full);
    EXPECT_EQ(run.converter.Status.ConvertedRows, 0);
    EXPECT_EQ(run.converter.Status.ErrorCount, 6);
    EXPECT_NE(errorLog.GetText().find("Rows not written:\r\n1;name 1;"), std::string::npos) << errorLog.GetText();
}

TEST(ConverterSuite, MoreSourceColumnsThanDestinationFieldsFailsInInit)
{
    ConverterRun run;
    run.writer.Names = {"id"};
    try {
        run.Run();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "ReadColumnCount: 2 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 2, "
                               "SourceOptions.OriginColumnCount: 2. ");
    }
    EXPECT_EQ(run.reader.Closed, 1);
    EXPECT_EQ(run.writer.BeforeWorkCalls, 0);

    ConverterRun fewer;   // fewer source columns than destination fields is fine
    fewer.writer.Names = {"id", "name", "extra"};
    fewer.Run();
    EXPECT_EQ(fewer.writer.Written.size(), 6u);
}

TEST(ConverterSuite, ReaderStuckOnABadRecordEndsTheRun)
{
    ConverterRun run;
    run.session.ErrorsToAllow = 0;
    run.reader.BadNextRows[2] = "bad json";
    run.Run();
    EXPECT_EQ(run.errors.at(0), "Read Data Error, at:  Row 3\r\nbad json");
    EXPECT_EQ(run.writer.Written.size(), 6u);

    // A reader whose Next raises without moving on would repeat its record forever.
    struct StuckReader : TListReader {
        using TListReader::TListReader;
        void Next() override
        {
            if (RowNo == 2)
                throw Exception("cannot parse");
            ++RowNo;
        }
    };
    StuckReader stuck("/data/orders.json", kNames, Numbered(6));
    TListWriter writer(kNames);
    TTestSession session({&stuck}, &writer);
    session.ErrorsToAllow = 0;
    session.ConfigOne(0);
    TGridDataConverter converter;
    converter.SetConvertItem(&session.ConvertItem());
    converter.Execute();
    EXPECT_TRUE(converter.IsStopped());
    EXPECT_EQ(converter.Status.ErrorCount, 1);
    EXPECT_EQ(writer.Written.size(), 2u);
}

TEST(ConverterSuite, TotalStopsTheLoopAndAnUncountedRunEndsWithItsCount)
{
    struct TenRows : TListReader {
        using TListReader::TListReader;
        int GetTotalRows() override { return 10; }
    } ten("/data/orders.json", kNames, Numbered(12));
    TListWriter writer(kNames);
    TTestSession session({&ten}, &writer);
    session.ConfigOne(0);
    TGridDataConverter converter;
    converter.SetConvertItem(&session.ConvertItem());
    converter.Execute();
    EXPECT_EQ(writer.Written.size(), 10u);

    ConverterRun uncounted;
    uncounted.reader.CanCount = false;
    uncounted.Run();
    EXPECT_EQ(uncounted.converter.Status.TotalRows, 6);
    EXPECT_EQ(uncounted.converter.Status.ConvertedRows, 6);
}

TEST(ConverterSuite, OnlyTheFirstFiveRecordErrorsReachTheErrorLog)
{
    TMemoryLogAppender errorLog;
    errorLog.SetErrorLevel();
    TLog::Global().AddAppender(&errorLog);
    ConverterRun run;
    run.session.ErrorsToAllow = 0;
    run.reader.Rows = Numbered(9);
    for (int row = 1; row <= 8; ++row)
        run.reader.BadValueRows[row] = "bad value " + std::to_string(row);
    run.Run();
    TLog::Global().RemoveAppender(&errorLog);
    EXPECT_EQ(run.errors.size(), 8u);
    EXPECT_EQ(errorLog.Lines.size(), 5u);
}

} // namespace
} // namespace tarnwick::test
