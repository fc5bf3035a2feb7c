/*
 * Tests the file reader base, the column-selecting reader and the row-window reader against an
 * in-memory reader. Walk replays the converter's record loop, so the window tests check exactly
 * which rows come out: with known and unknown totals, and with a row that fails before the window.
 * The file reader tests cover the file name column, bad-file naming, the description texts,
 * SetFileName's refusals and the debug log describing a file only once.
 */
#include "jsonsource/FileReader.h"
#include "log/Log.h"
#include "jsonsource/PartColumnDataReader.h"
#include "jsonsource/PartRowDataReader.h"
#include "platform/Exception.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

// An in-memory reader: one column "v" whose value in row n is "rN". Rows listed
// in badRows fail in Next after being stepped onto, as a line that does not parse.
class TRowsReader : public TFileReader {
public:
    // Tests may replace FieldNames; DoGetFieldValue ignores the column, so every column reads the
    // current row's "rN".
    explicit TRowsReader(int rows, bool totalUnknown = false) : Rows(rows), Unknown(totalUnknown) {
        FieldNames = {"v"};
    }
    std::vector<int> BadRows;

    void Open() override { Index = 0; }
    void Close() override {}
    // Row numbers are 1-based: GotoIndex(5) sets Index 4, so GetRowNo gives 5 back.
    void GotoIndex(int rowNo) override { Index = rowNo - 1; }
    bool HasNext() override { return Index < Rows; }
    // Stepping onto a bad row moves one past it before throwing. For example, with BadRows {2} and
    // Index 0, the first increment gives Index 1, which matches 2, so Index becomes 2 (row 3) and
    // then the exception is thrown.
    void Next() override {
        ++Index;
        for (int bad : BadRows)
            if (Index + 1 == bad) {
                ++Index;
                throw Exception("bad row");
            }
    }
    int GetRowNo() override { return Index + 1; }
    // An unknown total is reported as -1.
    int GetTotalRows() override { return Unknown ? -1 : Rows; }
    bool IsTotalRowsUnknown() override { return Unknown; }
    std::string ClassName() const override { return "TRowsReader"; }

protected:
    std::string DoGetFieldValue(int) override { return "r" + std::to_string(Index + 1); }

private:
    int Rows;
    bool Unknown;
    int Index = 0;
};

// The record loop as the converter runs it: the values of column 0 of every row delivered.
std::vector<std::string> Walk(TDataReader& reader) {
    std::vector<std::string> values;
    reader.Open();
    // The total is read once after Open. It bounds the loop only when known, and GotoIndex(1) runs
    // only when there is at least one row.
    const bool known = !reader.IsTotalRowsUnknown();
    const int total = reader.GetTotalRows();
    if (known && total > 0)
        reader.GotoIndex(1);
    while (reader.HasNext() && !(known && reader.GetRowNo() > total)) {
        // The value is recorded before Next, so a Next that throws still counts the current row,
        // followed by "error".
        values.push_back(reader.FilteredValue(0));
        try {
            reader.Next();
        } catch (const Exception&) {
            values.push_back("error");
        }
    }
    reader.Close();
    return values;
}

TEST(FileReader, FileNameColumnKeepsAllButTheTrailingExtension) {
    struct Case {
        const char* path;
        bool withoutExt;
        const char* value;
    };
    const Case cases[] = {
        {"/data/in/a.b.json", false, "a.b.json"},
        {"/data/in/a.b.json", true, "a.b"},
        {"my.jsonl.json", true, "my.jsonl"},
        {"/x.y/noext", true, "noext"},
    };
    for (const Case& c : cases) {
        // A fourth column named "FileName" follows the three fields; WithoutExt drops only the
        // last extension, and dots in directories are ignored.
        TRowsReader reader(1);
        reader.FieldNames = {"a", "b", "c"};
        reader.FileNameAsColumn = true;
        reader.WithoutExt = c.withoutExt;
        reader.FileName = c.path;
        EXPECT_EQ(reader.GetFieldCount(), 4);
        EXPECT_EQ(reader.GetFieldName(3), "FileName");
        EXPECT_EQ(reader.GetFieldValue(3), c.value) << c.path;
        EXPECT_EQ(reader.GetFieldValue(1), "r1");
    }
}

TEST(FileReader, BadFileNameAndDescription) {
    // Each input is paired with its expected bad-file name: "_bad" goes before the extension, the
    // new extension follows the listed cases, and a name without one gets ".txt".
    const std::pair<const char*, const char*> cases[] = {
        {"/d/orders.json", "/d/orders_bad.txt"}, {"/d/data.txt", "/d/data_bad.csv"},
        {"/d/data.TXT", "/d/data_bad.txt"},      {"/d/data.xlsx", "/d/data_bad.csv"},
        {"data", "data_bad.txt"},                {"/d.e/my.jsonl.json", "/d.e/my.jsonl_bad.txt"},
    };
    for (const auto& [input, bad] : cases) {
        TRowsReader reader(1);
        reader.FileName = input;
        EXPECT_EQ(reader.GetBadFileName(), bad);
    }
    TRowsReader reader(5);
    reader.FileName = "/d/orders.json";
    EXPECT_EQ(reader.GetDesc(), "From File: /d/orders.json");
    EXPECT_EQ(reader.GetInfoText(), "DataReader class TRowsReader\r\n Desc: From File: /d/orders.json");
    reader.Open();
    reader.GotoIndex(5);
    EXPECT_EQ(reader.GetPositionText(), " Row 5");
}

TEST(FileReader, SetFileNameRejectsMissingAndEmptyFiles) {
    test::TempDir dir;
    TRowsReader reader(1);
    const std::string missing = dir.file("missing.json");
    try {
        reader.SetFileName(missing);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can not find file: " + missing);
    }
    const std::string empty = dir.write("empty.json", "");
    try {
        reader.SetFileName(empty);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "The file is empty: " + empty);
    }
    const std::string good = dir.write("good.json", "{}\n");
    reader.SetFileName(good);
    EXPECT_EQ(reader.FileName, good);
}

TEST(FileReader, DescribesTheFileOnceInTheDebugLog) {
    EXPECT_EQ(FileSizeText(1023), "1023 Bytes");
    EXPECT_EQ(FileSizeText(1536), "1.500 KB");
    // Sizes below 1024 print as bytes; 1536 prints as 1.500 KB, and 1572864 prints in MB with
    // leading padding.
    EXPECT_EQ(FileSizeText(3 * 1048576 / 2), "   1.500 MB");

    test::TempDir dir;
    TRowsReader reader(1);
    reader.SetFileName(dir.write("two.json", "{\"a\": 1}\n{\"a\": 2}\n"));
    TMemoryLogAppender log;
    // The appender sees only the two LogFileInfo calls and is removed before its text is read.
    TLog::Global().AddAppender(&log);
    reader.LogFileInfo();
    // The file has two line feeds, so LogFileInfo leaves LineCount at 2; its 18 bytes are two
    // 9-byte lines.
    EXPECT_EQ(reader.LineCount, 2);
    reader.LogFileInfo();
    TLog::Global().RemoveAppender(&log);
    const std::string text = log.GetText();
    EXPECT_NE(text.find("18 Bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("2 lines"), std::string::npos) << text;
    // The first and last occurrences of the file name coincide only if the second LogFileInfo
    // logged nothing about the file.
    EXPECT_EQ(text.find(reader.FileName), text.rfind(reader.FileName)) << "described once";
}

TEST(PartColumnDataReader, ExposesChosenColumnsInOrder) {
    TRowsReader source(2);
    source.FieldNames = {"a", "b", "c"};
    TPartColumnDataReaderAdapter adapter;
    // Column indices come as strings: "2" maps to c and "0" to a, while "-1" and "3", which lies
    // past the three source columns, give columns with an empty name and value; a non-numeric
    // index throws.
    TPartColumnDataReader* reader = adapter.Wrap(&source, {"2", "-1", "0", "3"});
    reader->Open();
    ASSERT_EQ(reader->GetFieldCount(), 4);
    EXPECT_EQ(reader->GetFieldValue(3), "");
    EXPECT_EQ(reader->GetFieldName(0), "c");
    EXPECT_EQ(reader->GetFieldName(1), "");
    EXPECT_EQ(reader->GetFieldName(2), "a");
    EXPECT_EQ(reader->FilteredValue(1), "");
    EXPECT_EQ(reader->GetFieldValue(2), "r1");
    // A column without a source is missing; the others are as the source lends them.
    EXPECT_TRUE(reader->FilteredValueRef(1).Missing);
    EXPECT_EQ(*reader->FilteredValueRef(1).Text, "");
    EXPECT_FALSE(reader->FilteredValueRef(2).Missing);
    EXPECT_EQ(reader->FilteredValueRef(2).Text, nullptr);
    EXPECT_EQ(reader->GetInfoText(), "FilterDataReader class TPartColumnDataReader\r\n DataReader class TRowsReader\r\n"
                                     " Desc: From File: ");
    EXPECT_THROW(adapter.Wrap(&source, {"1", "x"}), Exception);
}

TEST(PartRowDataReader, TotalRowsOfTheWindow) {
    TRowsReader source(10);
    source.Open();
    // Start row 3 and at most 100 rows: of 10 rows, rows 3 to 10 give 8. MaxRows 5 caps the total
    // at 5, and StartRow 13 lies past the source, giving 0.
    TPartRowDataReader reader(&source, 3, 100);
    EXPECT_EQ(reader.GetTotalRows(), 8);
    reader.GotoIndex(1);
    // The window's first row is the source's row 3.
    EXPECT_EQ(source.GetRowNo(), 3);
    EXPECT_EQ(reader.GetRowNo(), 1);
    reader.MaxRows = 5;
    EXPECT_EQ(reader.GetTotalRows(), 5);
    reader.StartRow = 13;
    EXPECT_EQ(reader.GetTotalRows(), 0);
}

TEST(PartRowDataReader, DeliversExactlyTheRowsOfTheWindow) {
    struct Case {
        int rows;
        bool unknown;
        int start, max;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {10, false, 3, 3, {"r3", "r4", "r5"}},
        {10, true, 3, 3, {"r3", "r4", "r5"}},   // a source that cannot count its rows
        {10, false, 3, 0, {}},                  // "LoadRows" 0 loads nothing, not the skipped rows
        {10, true, 3, 0, {}},
        {10, false, 9, 100, {"r9", "r10"}},
        {10, true, 9, 100, {"r9", "r10"}},
        {10, true, 12, 100, {}},
    };
    for (const Case& c : cases) {
        TRowsReader source(c.rows, c.unknown);
        TPartRowDataReader reader(&source, c.start, c.max);
        // The window reports its source's unknown total as its own, with -1 rows.
        EXPECT_EQ(reader.IsTotalRowsUnknown(), c.unknown);
        if (c.unknown) {
            EXPECT_EQ(reader.GetTotalRows(), -1);
        }
        EXPECT_EQ(Walk(reader), c.expected) << c.start << "/" << c.max << (c.unknown ? " unknown" : "");
    }
}

TEST(PartRowDataReader, BadRowBeforeTheWindowIsNotThisRunsError) {
    // The source fails while stepping past row 2, before the window's start at row 4, so Walk must
    // show no "error" entry.
    TRowsReader source(6, true);
    source.BadRows = {2};
    TPartRowDataReader reader(&source, 4, 2);
    EXPECT_EQ(Walk(reader), (std::vector<std::string>{"r4", "r5"}));
}

} // namespace
} // namespace tarnwick
