// Delimited text, encodings, file names with date placeholders, the SQL script
// writer without a database and the bad-record file.
#include "WriteFixture.h"

#include "dbwrite/BadFileCreator.h"
#include "dbwrite/SqlWriter.h"
#include "dbwrite/TxtWriter.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <fstream>

namespace tarnwick {
namespace {

// The struct tm counts years from 1900 and months from zero, so 121 and 2 give March 2021; each
// placeholder between hash signs is swapped for its zero-padded part, and a name without
// placeholders stays as it is.
TEST(FileWriters, FileNamePlaceholders)
{
    std::tm when{};
    when.tm_year = 121;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    EXPECT_EQ(ResolveFileNameTemplate("load_#yyyy##mm##dd#.sql", when), "load_20210305.sql");
    EXPECT_EQ(ResolveFileNameTemplate("x_#HH#-#Mi#-#ss#", when), "x_07-08-09");
    EXPECT_EQ(ResolveFileNameTemplate("plain.sql", when), "plain.sql");
}

// One text is written in each encoding and the file's bytes are compared; the expected bytes show
// which encodings put a mark first and how wide each character's unit is.
TEST(FileWriters, Encodings)
{
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    const Case cases[] = {{"UTF-8 + BOM", "\xEF\xBB\xBF" "a\xC3\xA9"},
                          {"UTF-8", "a\xC3\xA9"},
                          {"ANSI", "a\xC3\xA9"},
                          {"Unicode", std::string("\xFF\xFE" "a\0\xE9\0", 6)},
                          {"Unicode Big Endian", std::string("\xFE\xFF\0a\0\xE9", 6)},
                          {"", std::string("a\0\xE9\0", 4)}};
    test::TempDir dir;
    // The same file name is reused on every pass, so each case's expected bytes also show that the
    // earlier pass's content is gone.
    for (const Case& c : cases) {
        TTxtWriter writer;
        writer.SetEncoding(c.encoding);
        writer.SetExactFileName(dir.file("e.txt"));
        writer.OpenFile();
        writer.WriteText("a\xC3\xA9");
        writer.AfterWork();
        EXPECT_EQ(test::readFile(dir.file("e.txt")), c.bytes) << c.encoding;
    }
}

// The file is written first so that BeforeWork finds it and moves it to its ".bak".
TEST(FileWriters, DelimitedTextQuotesEveryValueOnOneLine)
{
    test::TempDir dir;
    std::ofstream(dir.file("t.txt")) << "older";
    TTxtWriter writer;
    writer.SetEncoding("UTF-8");
    writer.SetExactFileName(dir.file("t.txt"));
    writer.SetFieldNames({"a", "b\"c"});
    writer.WriteHeader = true;
    writer.BeforeWork();
    writer.StartRecord();
    writer.SetValue(0, "say \"hi\"\r\nthere\n");
    writer.SetValue(1, "12");
    writer.Write();
    writer.AfterWork();
    // The header and every value are quoted and inner quotes doubled; the CR LF inside the value
    // became one blank and its trailing line feed is gone, so each record stays on one line.
    EXPECT_EQ(test::readFile(dir.file("t.txt")), "\"a\",\"b\"\"c\"\r\n\"say \"\"hi\"\" there\",\"12\"\r\n");
    EXPECT_EQ(test::readFile(dir.file("t.txt.bak")), "older");
}

TEST(FileWriters, SqlScriptWithoutADatabase)
{
    test::TempDir dir;
    TTableStruct table;
    table.SetDBType("Postgres");
    table.TableName = "t";
    // With "Replace" the script starts with a delete of the whole table before the inserts.
    table.LoadType = "Replace";
    table.DestFieldNames = {"id", "when", "note"};
    TTableStruct source;
    source.DestFieldNames = {"id", "when", "note"};
    source.FieldTypes = {{"id", ftInteger}, {"when", ftString}, {"note", ftString}};
    TSqlWriter writer;
    writer.SetTableStruct(&table);
    // The year placeholder is resolved when the file is made, so the test reads the name back from
    // FileName().
    writer.SetFileName(dir.file("s_#yyyy#.sql"));
    writer.SetEncoding("UTF-8");
    writer.InitBySourceTableStruct(&source);
    const test::RunResult result =
        test::RunRows(writer, {{"1", "2021-05-06", "a;b"}, {"2", "2021-05-07", "it's"}, {"x", "", ""}});
    // The failing row is counted and left out of the script, while the two good rows are still
    // written.
    EXPECT_EQ(result.Errors, 1);   // "x" is no number
    const std::string text = test::readFile(writer.FileName());
    EXPECT_THAT(writer.FileName(), testing::EndsWith(".sql"));
    EXPECT_EQ(text, "delete from \"t\";\r\n"
                    "insert into \"t\" (\"id\",\"when\",\"note\") \r\n  values (1,'2021-05-06','a;b') ;\r\n"
                    "insert into \"t\" (\"id\",\"when\",\"note\") \r\n  values (2,'2021-05-07','it''s') ;\r\n");
}

// Points XDG_DOCUMENTS_DIR at a temporary folder so that the fallback for bad files lands there,
// and restores the variable, or removes it if it was unset, after each test.
class BadFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        oldDocuments = old ? old : "";
        hadDocuments = old != nullptr;
        setenv("XDG_DOCUMENTS_DIR", documents.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadDocuments)
            setenv("XDG_DOCUMENTS_DIR", oldDocuments.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
    }
    test::TempDir dir;
    test::TempDir documents;
    std::string oldDocuments;
    bool hadDocuments = false;
};

TEST_F(BadFile, RecordsAreQuotedUtf8LinesWithAHeader)
{
    test::RowsReader reader({"id", "text"}, {{"12", "a \"b\"\r\nc"}, {"13", "\xE6\x97\xA5"}}, dir.file("src_bad.txt"));
    TBadFileCreator bad;
    bad.SetSource(reader);
    bad.StartCreate();
    bad.WriteCurrentRecord();
    reader.Index = 1;
    bad.WriteCurrentRecord();
    // Failed data is appended as given, except that its leading line break makes no empty line and
    // a closing line break is added.
    bad.WriteFailedData("\r\n14,'x'\r\n15,null");
    bad.EndCreate();
    EXPECT_TRUE(bad.HasBadRecords());
    // The bad file starts with the UTF-8 mark and a quoted header, and the CR LF inside the text
    // became one blank.
    EXPECT_EQ(test::readFile(dir.file("src_bad.txt")),
              "\xEF\xBB\xBF\"id\",\"text\"\r\n\"12\",\"a \"\"b\"\" c\"\r\n\"13\",\"\xE6\x97\xA5\"\r\n14,'x'\r\n15,null\r\n");
}

// A clean run deletes nothing it did not create: an older bad file becomes
// its ".bak", so that no file at the bad file's name speaks of an older run.
TEST_F(BadFile, ACleanRunDeletesNothingItDidNotCreate)
{
    const std::string name = dir.write("src_bad.txt", "from an earlier run");
    test::RowsReader reader({"id"}, {{"1"}}, name);
    TBadFileCreator bad;
    bad.SetSource(reader);
    bad.StartCreate();
    bad.EndCreate();
    EXPECT_FALSE(bad.HasBadRecords());
    // StartCreate and EndCreate alone leave no file at the bad file's name.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(test::readFile(name + ".bak"), "from an earlier run");
}

TEST_F(BadFile, FallsBackToTheDocumentsFolder)
{
    // A folder below a plain file cannot be made, whoever runs the test.
    const std::string blocked = dir.write("plain", "x") + "/sub/src_bad.txt";
    test::RowsReader reader({"id"}, {{"1"}}, blocked);
    TBadFileCreator bad;
    bad.SetSource(reader);
    bad.StartCreate();
    bad.WriteCurrentRecord();
    bad.EndCreate();
    // The source folder cannot be made, so the file goes to a "Tarnwick" folder below the
    // documents folder set up in SetUp.
    EXPECT_EQ(bad.BadFileName(), documents.path() + "/Tarnwick/src_bad.txt");
    EXPECT_EQ(test::readFile(bad.BadFileName()), "\xEF\xBB\xBF\"id\"\r\n\"1\"\r\n");
}

// With neither folder usable the record cannot be kept: that raises, so the
// caller can stop instead of losing it.
TEST_F(BadFile, ARecordThatCannotBeKeptAnywhereRaises)
{
    const std::string plain = dir.write("plain", "x");
    // The documents folder is made a plain file too, so neither place can take the bad file.
    setenv("XDG_DOCUMENTS_DIR", plain.c_str(), 1);
    test::RowsReader reader({"id"}, {{"1"}}, plain + "/sub/src_bad.txt");
    TBadFileCreator bad;
    bad.SetSource(reader);
    bad.StartCreate();
    try {
        bad.WriteCurrentRecord();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The message names the fallback folder that failed.
        EXPECT_THAT(e.message(), ::testing::HasSubstr(plain + "/Tarnwick"));
    }
    // EndCreate still runs after the failed write and reports no bad records, since none was kept.
    bad.EndCreate();
    EXPECT_FALSE(bad.HasBadRecords());
}

} // namespace
} // namespace tarnwick
