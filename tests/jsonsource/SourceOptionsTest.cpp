/*
 * Checks how JSON source options load from a session section, pick columns, save their keys,
 * sample rows, download a URL and drive a folder of files. Most tests write files into a temporary
 * folder, load options from the "Load" section of a session file, call PrepareConvert, and then
 * read every row through the options' reader with ReadAll. The node cache and the WindowedRun flag
 * are static and outlive a test, so TearDown resets both. Where a test rewrites a file it has
 * already read, it must clear the cache itself before preparing again.
 */
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/SourceSetOptions.h"
#include "log/Log.h"
#include "platform/IniFile.h"

#include "HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

using Names = std::vector<std::string>;

// The values of column 0.. of every row the options' reader delivers.
std::vector<Names> ReadAll(TSourceOptions& options) {
    // The reader may be the JSON reader itself or a layer that picks the selected columns. Open
    // has to come before HasNext, and Close ends the pass, so each call starts again from the
    // first row.
    TDataReader* reader = options.DataReader();
    std::vector<Names> rows;
    reader->Open();
    for (; reader->HasNext(); reader->Next()) {
        Names row;
        for (int i = 0; i < reader->GetFieldCount(); ++i)
            row.push_back(reader->FilteredValue(i));
        rows.push_back(row);
    }
    reader->Close();
    return rows;
}

class SourceOptionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Without this, a later test that writes a file at a path already cached would be handed
        // the old nodes.
        TJsonNodeCache::Clear();
        // One test sets this static flag, so resetting it here keeps it from leaking into later
        // tests even when that test fails partway.
        TFileSourceOptions::WindowedRun = false;
    }
    // A session file holding the given lines in its "Load" section.
    std::string Session(const std::string& keys) { return Dir.write("s.jif", "[Load]\n" + keys); }
    test::TempDir Dir;
};

// Columns holds 1-based positions (3|1 means c then a), and SelectedColumnNames holds the same
// columns by name.
TEST_F(SourceOptionsTest, SelectionByNamesSurvivesReorderedAndMissingColumns) {
    const std::string file = Dir.write("d.json", R"([{"a": 1, "b": 2, "c": 3}, {"a": 4, "b": 5, "c": 6}])");
    TJsonSourceOptions options;
    options.LoadFromFile(Session("SourceFile=" + file + "\nDataItem=[]\nColumns=3|1\nSelectedColumnNames=c|a\n"),
                         "Load");
    options.PrepareConvert();
    EXPECT_EQ(ReadAll(options), (std::vector<Names>{{"3", "1"}, {"6", "4"}}));

    // The file gains a first column and loses "a": the names still decide.
    std::filesystem::remove(file);
    Dir.write("d.json", R"([{"new": 0, "c": 3, "b": 2}])");
    TJsonNodeCache::Clear();
    options.PrepareConvert();
    // After the rewrite, position 3 would now be "b", but the name "c" still finds 3, and "a" has
    // no column left, so its cell reads empty.
    EXPECT_EQ(ReadAll(options), (std::vector<Names>{{"3", ""}}));
}

// With no SelectedColumnNames, the 1-based positions 2|1 still decide the order: b first, then a.
TEST_F(SourceOptionsTest, ReorderedIndexesWithoutNamesAreNotIgnored) {
    const std::string file = Dir.write("d.json", R"([{"a": 1, "b": 2}])");
    TJsonSourceOptions options;
    options.LoadFromFile(Session("SourceFile=" + file + "\nColumns=2|1\n"), "Load");
    options.PrepareConvert();
    EXPECT_EQ(options.OriginColumnNames, (Names{"a", "b"}));
    EXPECT_EQ(ReadAll(options), (std::vector<Names>{{"2", "1"}}));
    // The sample handed to format detection lines up with the selection too.
    EXPECT_EQ(options.SelectedSampleRows(), (TSampleRows{{"2", "1"}}));

    // In memory the indexes are 0-based, so {"0","1"} selects every column in file order.
    // DataReader then hands out the JSON reader itself with no selecting layer.
    options.ColumnIndexes = {"0", "1"};
    EXPECT_EQ(options.DataReader(), static_cast<TDataReader*>(&options.JsonReader()));
}

TEST_F(SourceOptionsTest, KeysRoundTripAndProposeTheTableName) {
    const std::string file = Dir.write("orders.json", R"({"Categories": [{"x": 1}]})");
    TJsonSourceOptions options;
    options.SetSourceFile(file);
    // Before any data item is chosen, the proposed name is the file name without its folder or
    // extension.
    EXPECT_EQ(options.ProposedTableName, "orders");
    options.SetDataItem("{}|Categories^0");
    // Choosing the "Categories" item replaces the name proposed from the file.
    EXPECT_EQ(options.ProposedTableName, "category");
    options.ColumnIndexes = {"0"};
    options.SelectedColumnNames = {"x"};
    options.Sublevel = 3;
    options.RecordOn = "lines";
    options.MapColumns = true;
    const std::string session = Dir.write("saved.jif", "[Load]\nOther=kept\n");
    options.SaveToFile(session, "Load");

    TJsonSourceOptions loaded;
    loaded.LoadFromFile(session, "Load");
    EXPECT_TRUE(loaded.Equals(options));
    // The 0-based index "0" in memory is saved as the 1-based "1".
    EXPECT_EQ(TIniFile(session).ReadString("Load", "Columns", ""), "1");
    // Saving rewrites only its own keys, so other keys in the section stay.
    EXPECT_EQ(TIniFile(session).ReadString("Load", "Other", ""), "kept");
    loaded.Sublevel = 2;
    // Equals compares Sublevel as well, so one changed field is enough to make the options differ.
    EXPECT_FALSE(loaded.Equals(options));
}

// Twelve JSON lines, where the second is not valid JSON.
TEST_F(SourceOptionsTest, SampleLeavesOutUnreadableRowsAndStopsAtTen) {
    std::string lines;
    for (int i = 1; i <= 12; ++i)
        lines += i == 2 ? "{\"n\": broken\n" : "{\"n\": " + std::to_string(i) + "}\n";
    TJsonSourceOptions options;
    options.SetSourceFile(Dir.write("n.jsonl", lines));
    options.AfterLoad();
    ASSERT_EQ(options.SampleRows.size(), 9u);
    EXPECT_EQ(options.SampleRows[1], Names{"3"});
}

TEST_F(SourceOptionsTest, UrlIsDownloadedOnLoading) {
    test::HttpTestServer server;
    const std::string file = Dir.write("orders.json", "old");
    TJsonSourceOptions options;
    options.LoadFromFile(Session("SourceFile=" + file + "\nSourceUrl=" + server.Url("/data.json") + "\n"), "Load");
    // Loading fetches the URL and overwrites the local file with the body, replacing "old".
    EXPECT_EQ(test::readFile(file), test::HttpTestServer::DataBody);
    // When a URL is set, the source is described by the URL, not by the local path.
    EXPECT_EQ(options.GetSourceDesc(), server.Url("/data.json"));

    // A windowed run keeps an existing local file.
    TFileSourceOptions::WindowedRun = true;
    Dir.write("orders.json", "local");
    // This reloads the same session, with its URL, from the file written last.
    options.LoadFromFile(Dir.file("s.jif"), "Load");
    EXPECT_EQ(test::readFile(file), "local");

    TFileSourceOptions::WindowedRun = false;
    try {
        // A failed download raises an Exception carrying the HTTP status line.
        options.LoadFromFile(Session("SourceFile=" + file + "\nSourceUrl=" + server.Url("/missing") + "\n"), "Load");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Download exception: HTTP/1.1 404 Not Found");
    }
    // The failure leaves the local file exactly as it was.
    EXPECT_EQ(test::readFile(file), "local");
}

TEST_F(SourceOptionsTest, FolderSetFiltersAndSelectsItems) {
    std::filesystem::create_directories(Dir.file("in"));
    Dir.write("in/a.json", R"({"list": [{"a": 1}]})");
    Dir.write("in/b.JSON", R"({"x": 1})");
    Dir.write("in/c.json", R"({"other": [{"c": 2}]})");
    const struct {
        const char* keys;
        int count;
    } filters[] = {{"Filter=*.json\n", 2}, {"Ext=json\n", 2}, {"Ext=all\n", 3}, {"", 3}};
    for (const auto& f : filters) {
        TFolderChoiceOptions choice;
        choice.LoadFromFile(Session("DataFolder=" + Dir.file("in") + "\n" + f.keys), "Load");
        EXPECT_EQ(choice.GetItemCount(), f.count) << f.keys;
    }

    auto source = std::make_unique<TJsonSourceOptions>();
    auto* json = source.get();
    // The set takes ownership of the source, so the raw pointer json stays valid only while set
    // lives.
    TNItemSourceSetOptions set("Json", "SetTypeNToN", std::move(source), std::make_unique<TFolderChoiceOptions>());
    set.LoadFromFile(Session("DataFolder=" + Dir.file("in") + "\nFilter=*.json\nMapColumns=0\nDataItem={}|list\n"), "Load");
    ASSERT_EQ(set.GetItemCount(), 2);
    // IndexOfItem gives a negative value when no item has that name.
    const int c = set.ChoiceOptions->IndexOfItem("c.json");
    ASSERT_GE(c, 0);
    // Selecting an item points the source options at that file, and PrepareConvert then works on
    // it.
    set.SelectItem(c);
    json->PrepareConvert();
    // This file has nothing under {}|list: a set of files into their own tables takes its first data item.
    EXPECT_EQ(json->JsonReader().DataItem, "other");
    // Only the keys of the fallback item's records become columns.
    EXPECT_EQ(json->OriginColumnNames, Names{"c"});
    // The proposed table name follows the item chosen, not the file name "c".
    EXPECT_EQ(json->ProposedTableName, "other");
}

// Moves one real file and one that does not exist into a folder that already holds a file of the
// same name.
TEST_F(SourceOptionsTest, MovedFilesNeverReplaceAnotherAndFailuresAreErrors) {
    std::filesystem::create_directories(Dir.file("done"));
    const std::string first = Dir.write("orders.json", "new");
    Dir.write("done/orders.json", "earlier");
    TFolderChoiceOptions choice;
    choice.MoveFiles = true;
    choice.MoveToFolder = Dir.file("done");
    TMemoryLogAppender log;
    // Only error lines reach this appender, so the count below counts errors alone.
    log.SetErrorLevel();
    TLog::Global().AddAppender(&log);
    choice.MoveConvertedFiles({first, Dir.file("gone.json")});
    // The appender lives on the stack, so it must leave the global logger before it goes out of
    // scope.
    TLog::Global().RemoveAppender(&log);
    EXPECT_EQ(test::readFile(Dir.file("done/orders.json")), "earlier");
    // The name is taken, so the moved file gets " (2)" before its extension and the existing file
    // stays untouched.
    EXPECT_EQ(test::readFile(Dir.file("done/orders (2).json")), "new");
    EXPECT_FALSE(std::filesystem::exists(first));
    // The missing file yields one error line instead of an exception, and the other move still
    // happens.
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_NE(log.Lines[0].find("Move file " + Dir.file("gone.json")), std::string::npos) << log.Lines[0];
}

} // namespace
} // namespace tarnwick
