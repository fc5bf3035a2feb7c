// The executor with the real JSON source options and reader: every value
// arrives as the file wrote it, a broken record is reported and the run goes on.
#include "ConvertFixtures.h"
#include "convert/GridDataConverter.h"
#include "convert/OptionsViews.h"
#include "convert/Outputer.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonSourceOptions.h"

#include <gtest/gtest.h>

namespace tarnwick::test {
namespace {

class JsonSourceRun : public ::testing::Test {
protected:
    void TearDown() override { TJsonNodeCache::Clear(); }

    // Runs a one-file session over `json` into a writer of `fields`.
    void Run(const std::string& json, std::vector<std::string> fields, TItemRowsSelect rows = {})
    {
        File = Dir.write("orders.json", json);
        Options.SetSourceFile(File);
        Options.DataItem = "[]";
        TSourceOptionsView source(Options);
        Writer = std::make_unique<TListWriter>(std::move(fields));
        TTestSession session(TTestSession::OverSources{}, {&source}, Writer.get());
        session.Rows = rows;
        TLogConvertOutputer outputer;
        outputer.SetLogFile(Dir.file("run.log"));
        TConvertSessionExecutor executor;
        executor.SetSession(&session);
        executor.SetOutputer(&outputer);
        executor.Execute();
        Outcome = executor.Outcome();
        BadRecords = session.BadFile().Records;
    }
    std::vector<std::string> Lines() { return LogLines(Dir.file("run.log")); }

    TempDir Dir;
    std::string File;
    TJsonSourceOptions Options;
    std::unique_ptr<TListWriter> Writer;
    TRunOutcome Outcome = TRunOutcome::Failed;
    std::vector<std::string> BadRecords;
};

TEST_F(JsonSourceRun, ValuesArriveAsWritten)
{
    Run(R"([{"id": 505874924095815681, "name": "Zoë", "price": 1.50, "tags": [1, "a"], "ok": true},
            {"id": 2, "name": null, "price": -0.0e3},
            {"id": 3, "name": "", "ok": false}])",
        {"id", "name", "price", "tags", "ok"});
    // A member the record lacks reaches the writer as NULL, like JSON null; "" stays empty.
    EXPECT_EQ(Writer->Written, (TRows{{"505874924095815681", "Zoë", "1.50", "[1,\"a\"]", "true"},
                                      {"2", "null", "-0.0e3", "null", "null"},
                                      {"3", "", "null", "null", "false"}}));
    EXPECT_EQ(Outcome, TRunOutcome::Success);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Start Convert", "From File: " + File, "To Table: \"public\".\"orders\"",
                                                 "3 records    Elapsed: 00:00:00", "Total Convert Records: 3",
                                                 "End Convert"}));
}

TEST_F(JsonSourceRun, BrokenRecordIsReportedAndTheRunGoesOn)
{
    Run("{\"id\": 1}\n{\"id\": 2, \"name\": \"unterminated}\n{\"id\": 3}\n", {"id"});
    EXPECT_EQ(Writer->Written, (TRows{{"1"}, {"3"}}));
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Read Data Error, at:  Row 2");
    // The broken record's own text is kept with the rejected records.
    EXPECT_EQ(BadRecords, std::vector<std::string>{"\r\n{\"id\": 2, \"name\": \"unterminated}"});
    EXPECT_EQ(lines[lines.size() - 3], "2 records    Elapsed: 00:00:00.  1 rows can not convert.");
    EXPECT_EQ(Outcome, TRunOutcome::Partly);
}

// A value that no field takes is named in the log (by the reader) and the item
// ends as partly converted, never as a clean success.
TEST_F(JsonSourceRun, AMemberBeyondTheSampledRecordsEndsTheItemPartly)
{
    std::string lines;
    for (int i = 1; i <= 12; ++i)
        lines += "{\"n\": " + std::to_string(i) + (i == 12 ? ", \"late\": 1" : "") + "}\n";
    Run(lines, {"n"});
    EXPECT_EQ(Writer->Written.size(), 12u);
    EXPECT_EQ(Outcome, TRunOutcome::Partly);
}

TEST_F(JsonSourceRun, RowWindowOverTheJsonReader)
{
    Run(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}])", {"id"}, {"part", 2, 1});
    EXPECT_EQ(Writer->Written, (TRows{{"2"}, {"3"}}));
}

TEST_F(JsonSourceRun, MoreColumnsThanFieldsFailsTheItem)
{
    Run(R"([{"id": 1, "name": "a"}])", {"id"});
    EXPECT_EQ(Lines().at(3), "ReadColumnCount: 2 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 2, "
                             "SourceOptions.OriginColumnCount: 2. ");
    EXPECT_EQ(Outcome, TRunOutcome::Failed);
}

} // namespace
} // namespace tarnwick::test
