#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/JsonReader.h"
#include "log/Log.h"
#include "platform/TextCodec.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Row = std::vector<std::string>;

const std::string Data = std::string(TARNWICK_TEST_DATA) + "/jsonsource/";

// Every row the converter would get, walked the way it walks: a row that cannot
// be read shows as "ERROR: " + the message.
struct Walked {
    Row Columns;
    std::vector<Row> Rows;
    std::vector<std::string> BadTexts;   // the record text of each row that cannot be read
    int Total = 0;
    bool Unknown = false;
};

Walked Walk(TJsonReader& reader) {
    Walked walked;
    reader.Open();
    for (int i = 0; i < reader.GetFieldCount(); ++i)
        walked.Columns.push_back(reader.GetFieldName(i));
    walked.Total = reader.GetTotalRows();
    walked.Unknown = reader.IsTotalRowsUnknown();
    while (reader.HasNext()) {
        Row row;
        try {
            for (int i = 0; i < reader.GetFieldCount(); ++i)
                row.push_back(reader.FilteredValue(i));
        } catch (const TDataReadError& e) {
            row = {"ERROR: " + e.message()};
            walked.BadTexts.push_back(e.RecordText);
        }
        walked.Rows.push_back(row);
        reader.Next();
    }
    reader.Close();
    return walked;
}

Walked Read(const std::string& path, const std::string& dataItem, int sublevel = 1, const std::string& recordOn = "") {
    TJsonReader reader;
    reader.SetFileName(path);
    reader.DataItem = dataItem;
    reader.Sublevel = sublevel;
    reader.RecordOn = recordOn;
    return Walk(reader);
}

class JsonReaderTest : public ::testing::Test {
protected:
    void TearDown() override { TJsonNodeCache::Clear(); }
    test::TempDir Dir;
};

const char* const Orders = R"({"orders": [
  {"no": 1, "lines": [{"sku": "a", "qty": 1}, {"sku": "b", "qty": 2}]},
  {"no": 2, "lines": []},
  {"no": 3, "lines": [{"sku": "c", "qty": 3}, {"sku": "d", "qty": 4}, {"sku": "e", "qty": 5}]},
  {"no": 4}
]})";

TEST_F(JsonReaderTest, RecordOnGivesOneRowPerChildAndAnExactTotal) {
    const Walked walked = Read(Dir.write("orders.json", Orders), "{}|orders", 2, "lines");
    // The empty array of order 2 is not an array of objects: its JSON text gets a column.
    EXPECT_EQ(walked.Columns, (Row{"no", "lines.sku", "lines.qty", "lines"}));
    // Every record's own sub-rows count, not the first record's count times the records.
    EXPECT_EQ(walked.Total, 7);
    EXPECT_FALSE(walked.Unknown);
    const std::vector<Row> expected = {{"1", "a", "1", ""}, {"1", "b", "2", ""}, {"2", "", "", "[]"},
                                       {"3", "c", "3", ""}, {"3", "d", "4", ""}, {"3", "e", "5", ""},
                                       {"4", "", "", ""}};
    EXPECT_EQ(walked.Rows, expected);

    // Without RecordOn, Sublevel 2 shows each order's first line item.
    const Walked first = Read(Dir.file("orders.json"), "{}|orders", 2);
    EXPECT_EQ(first.Total, 4);
    EXPECT_EQ(first.Rows[0], (Row{"1", "a", "1", ""}));
    EXPECT_EQ(first.Rows[1], (Row{"2", "", "", "[]"}));
}

// Each value as the writer gets it: a member the row does not have is "<none>",
// told apart from an empty text and from JSON null. The one call that lends the
// text also tells it missing; a missing value lends an empty text. The record's
// refs in one call are the refs value by value.
std::vector<Row> ValuesAndGaps(TJsonReader& reader) {
    std::vector<Row> rows;
    reader.Open();
    while (reader.HasNext()) {
        Row row;
        std::vector<TDataReader::TValueRef> refs(static_cast<std::size_t>(reader.GetFieldCount()));
        reader.FilteredValueRefs(refs.data(), reader.GetFieldCount());
        for (int i = 0; i < reader.GetFieldCount(); ++i) {
            const TDataReader::TValueRef ref = reader.FilteredValueRef(i);
            const std::string value = reader.FilteredValue(i);
            EXPECT_TRUE(ref.Text && *ref.Text == value) << i << ": " << value;
            EXPECT_EQ(refs[static_cast<std::size_t>(i)].Text, ref.Text) << i;
            EXPECT_EQ(refs[static_cast<std::size_t>(i)].Missing, ref.Missing) << i;
            row.push_back(ref.Missing ? "<none>" + value : value);
        }
        rows.push_back(row);
        reader.Next();
    }
    reader.Close();
    return rows;
}

TEST_F(JsonReaderTest, AMissingMemberIsNoValueNeitherEmptyNorBorrowed) {
    struct Case {
        const char* json;
        const char* dataItem;
        int sublevel;
        const char* recordOn;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"{\"s\": \"\"}\n{\"s\": null}\n{\"id\": 3}\n", "[]", 1, "", {{"", "<none>"}, {"null", "<none>"}, {"<none>", "3"}}},
        // A sub-row that lacks a member has none, whatever the first sub-row held.
        {R"({"orders": [{"no": 1, "lines": [{"sku": "A", "x": "1"}, {"sku": "B"}]}]})", "{}|orders", 2, "lines",
         {{"1", "A", "1"}, {"1", "B", "<none>"}}},
        // Without a usable RecordOn array the sub-row columns have no value either.
        {R"({"orders": [{"no": 1, "lines": [{"sku": "A"}]}, {"no": 2}]})", "{}|orders", 2, "lines",
         {{"1", "A"}, {"2", "<none>"}}},
    };
    for (const Case& c : cases) {
        TJsonReader reader;
        reader.SetFileName(Dir.write("gaps.json", c.json));
        reader.DataItem = c.dataItem;
        reader.Sublevel = c.sublevel;
        reader.RecordOn = c.recordOn;
        EXPECT_EQ(ValuesAndGaps(reader), c.rows) << c.json;
        TJsonNodeCache::Clear();
    }
}

TEST_F(JsonReaderTest, RootArrayOfCityRecordsKeepsTextsAsWritten) {
    const Walked walked = Read(Data + "cities/cities_head.json", "[]");
    EXPECT_EQ(walked.Columns, (Row{"name", "lat", "lng", "country", "admin1", "admin2"}));
    ASSERT_EQ(walked.Rows.size(), 20u);
    EXPECT_EQ(walked.Total, 20);
    EXPECT_EQ(walked.Rows[0], (Row{"Vila", "42.53176", "1.56654", "AD", "03", ""}));
    EXPECT_EQ(walked.Rows[2][0], "Sant Julià de Lòria");
}

TEST_F(JsonReaderTest, TweetsUnderStatuses) {
    const Walked level1 = Read(Data + "twitter/twitter_3.json", "{}|statuses");
    ASSERT_EQ(level1.Rows.size(), 3u);
    const auto column = [&](const Walked& w, const std::string& name) {
        return std::find(w.Columns.begin(), w.Columns.end(), name) - w.Columns.begin();
    };
    EXPECT_EQ(level1.Rows[0][column(level1, "id")], "505874924095815700");
    EXPECT_EQ(level1.Rows[0][column(level1, "id_str")], "505874924095815681");
    EXPECT_EQ(level1.Rows[0][column(level1, "created_at")], "Sun Aug 31 00:29:15 +0000 2014");
    EXPECT_EQ(level1.Rows[0][column(level1, "metadata")], R"({"result_type":"recent","iso_language_code":"ja"})");

    const Walked level2 = Read(Data + "twitter/twitter_3.json", "{}|statuses", 2);
    EXPECT_EQ(level2.Rows[0][column(level2, "user.screen_name")], "ayuu0123");
    EXPECT_EQ(level2.Rows[0][column(level2, "metadata.iso_language_code")], "ja");
}

TEST_F(JsonReaderTest, OneObjectPerLineWithCrlfBlankLinesAndABadLine) {
    const std::string path = Dir.write("log.jsonl",
                                       "{\"id\": 1, \"p\": 1.50}\r\n"
                                       "\r\n"
                                       "{\"id\": 2, \"p\": 1e400}\r\n"
                                       "{\"id\": 3, \"p\": \"unterminated}\r\n"
                                       "   \r\n"
                                       "{\"id\": 4, \"late\": true}\r\n"
                                       "\r\n");
    const Walked walked = Read(path, "[]");
    EXPECT_EQ(walked.Columns, (Row{"id", "p", "late"}));
    EXPECT_EQ(walked.Total, 4);
    EXPECT_FALSE(walked.Unknown);
    ASSERT_EQ(walked.Rows.size(), 4u);
    EXPECT_EQ(walked.Rows[0], (Row{"1", "1.50", ""}));
    EXPECT_EQ(walked.Rows[1], (Row{"2", "1e400", ""}));
    EXPECT_NE(walked.Rows[2][0].find("Can not parse JSON on line 4"), std::string::npos) << walked.Rows[2][0];
    EXPECT_EQ(walked.Rows[3], (Row{"4", "", "true"}));

    TJsonReader reader;
    reader.SetFileName(path);
    reader.DataItem = "[]";
    reader.Open();
    reader.GotoIndex(3);
    try {
        reader.GetFieldValue(0);
        FAIL();
    } catch (const TDataReadError& e) {
        EXPECT_EQ(e.RecordText, "{\"id\": 3, \"p\": \"unterminated}");
    }
    EXPECT_EQ(reader.GetPositionText(), " Row 3");
    reader.GotoIndex(2);
    EXPECT_EQ(reader.GetFieldValue(0), "2");
}

// Each line is parsed where the line reader holds it: its rows, and a bad
// line's message and record text, are those of the line read on its own,
// wherever the line falls in the reader's blocks (across a block's end, longer
// than a block, last without a line break), however it ends and whatever its
// encoding.
TEST_F(JsonReaderTest, OneObjectPerLineReadsAlikeWhereverALineFalls) {
    const std::size_t block = TBlockTextReader::BlockSize;
    enum class TCode { Utf8, Cp1252, Utf16 };
    struct Variant {
        const char* Name;
        std::string Bom;
        const char* Break;
        const char* Tail;   // after the object, before the line break: blanks and a "," are trimmed away
        TCode Code;
    };
    const Variant variants[] = {
        {"lf", "", "\n", "", TCode::Utf8},
        {"crlfBomBlanks", "\xEF\xBB\xBF", "\r\n", "  \t", TCode::Utf8},
        {"crComma", "", "\r", ",  ", TCode::Utf8},
        {"cp1252", "", "\r\n", "", TCode::Cp1252},
        {"utf16", "\xFF\xFE", "\r\n", ", ", TCode::Utf16},
    };
    auto parseError = [](const std::string& text) {
        TJsonDocument doc;
        try {
            doc.Parse(text);
        } catch (const Exception& e) {
            return e.message();
        }
        return std::string();
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.Name);
        // The bytes of a line as written in the variant's encoding.
        auto encode = [&](std::string line) {
            if (v.Code == TCode::Utf16)
                return platform::utf8ToUtf16(line, false);
            for (std::size_t at; v.Code == TCode::Cp1252 && (at = line.find("\xC3\xA9")) != std::string::npos;)
                line.replace(at, 2, "\xE9");
            return line;
        };
        const std::size_t unit = v.Code == TCode::Utf16 ? 2 : 1;
        std::string bytes = v.Bom;
        std::vector<Row> rows;
        std::vector<std::string> badTexts;
        int lineNo = 0;
        auto add = [&](const std::string& line, bool last = false) {
            bytes += encode(line + (last ? "" : v.Break));
            ++lineNo;
        };
        auto good = [&](std::size_t padLength, bool last = false) {
            const std::string id = std::to_string(rows.size() + 1);
            // Every third value holds an accented letter: a Windows-1252 line is decoded on its own.
            const std::string value = std::string(padLength, 'x') + (rows.size() % 3 == 0 ? "\xC3\xA9" : "");
            add("{\"id\":" + id + ",\"s\":\"" + value + "\"}" + v.Tail, last);
            rows.push_back({id, value});
        };
        // Lines of many lengths up to the first block's end, which the bad line crosses.
        const std::size_t firstEnd = v.Bom.size() + block;
        for (std::size_t n = 0; bytes.size() + 2000 * unit < firstEnd; ++n)
            good(n * 37 % 900);
        const std::string bad = "{\"id\":0,\"s\":\"" + std::string((firstEnd - bytes.size()) / unit + 50, 'y') + "\"";
        add(bad + v.Tail);
        const std::string badText = v.Tail[0] == ',' ? bad + "," : bad;   // no "}," ending: its "," stays
        rows.push_back({"ERROR: " + parseError(badText) + "\r\nCan not parse JSON on line " + std::to_string(lineNo)});
        badTexts.push_back(badText);
        add("");
        add("# a comment line");
        good(2 * block + 7);   // longer than two blocks
        for (int n = 0; n < 300; ++n)
            good(n * 53 % 1200);
        good(10, true);
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
        const Walked walked = Read(Dir.write(std::string(v.Name) + ".jsonl", bytes), "[]");
        EXPECT_EQ(walked.Columns, (Row{"id", "s"}));
        EXPECT_EQ(walked.Total, static_cast<int>(rows.size()));
        ASSERT_EQ(walked.Rows.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(walked.Rows[r], rows[r]) << "row " << r + 1;
        EXPECT_EQ(walked.BadTexts, badTexts);
        TJsonNodeCache::Clear();
    }
}

TEST_F(JsonReaderTest, RealLogWithABrokenLine) {
    const Walked walked = Read(Data + "lnav/logfile_invalid_json.json", "[]", 2);
    EXPECT_EQ(walked.Columns, (Row{"ts", "@fields.lvl", "@fields.msg"}));
    ASSERT_EQ(walked.Rows.size(), 5u);
    EXPECT_EQ(walked.Rows[1], (Row{"2013-09-06T20:00:49.124817Z", "INFO", "Starting up service"}));
    EXPECT_EQ(walked.Rows[2][0].rfind("ERROR: ", 0), 0u);
    EXPECT_EQ(walked.Rows[4][1], "DEBUG4");
}

TEST_F(JsonReaderTest, FrenchCitiesGiveTheSameRowsInEveryEncoding) {
    const Walked reference = Read(Data + "cities/fr.utf8.json", "[]");
    ASSERT_EQ(reference.Rows.size(), 31u);
    EXPECT_EQ(reference.Rows[0][0], "Peyrat-le-Château");
    for (const char* file : {"fr.utf8-bom.crlf.json", "fr.cp1252.crlf.json", "fr.utf16le-bom.crlf.json",
                             "fr.utf16be-bom.crlf.json"}) {
        const Walked walked = Read(Data + "cities/" + file, "[]");
        EXPECT_EQ(walked.Columns, reference.Columns) << file;
        EXPECT_EQ(walked.Rows, reference.Rows) << file;
    }
}

TEST_F(JsonReaderTest, NothingIsMadeUp) {
    struct Case {
        const char* json;
        const char* dataItem;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {R"({"a": [1, 2, 3]})", "{}|a^5", {}},          // a path that names nothing
        {R"({"a": [1, 2, 3]})", "{}|b", {}},
        {R"({"a": []})", "{}|a", {}},                   // an empty array holds no record
        {R"({"a": [1, 2, 3]})", "{}|a", {{"[1,2,3]"}}},  // plain values: one row of JSON text
        {R"([{"x": 1}, null, {"x": 2}])", "[]", {{"1"}, {"ERROR: Element 1 of [] is not an object"}, {"2"}}},
        {R"({"Name": "upper", "name": "lower"})", "{}", {{"upper", "lower"}}},
    };
    for (const Case& c : cases) {
        const Walked walked = Read(Dir.write("case.json", c.json), c.dataItem);
        EXPECT_EQ(walked.Rows, c.rows) << c.json << " " << c.dataItem;
        EXPECT_EQ(walked.Total, static_cast<int>(c.rows.size())) << c.json;
        TJsonNodeCache::Clear();
    }
}

TEST_F(JsonReaderTest, MembersBeyondTheSampledRecordsAreReported) {
    std::string lines;
    for (int i = 1; i <= 12; ++i)
        lines += "{\"n\": " + std::to_string(i) + (i == 12 ? ", \"late\": {\"x\": 1}" : "") + "}\n";
    TJsonReader reader;
    reader.SetFileName(Dir.write("late.jsonl", lines));
    TMemoryLogAppender log;
    log.SetInfoLevel();
    TLog::Global().AddAppender(&log);
    const Walked walked = Walk(reader);
    TLog::Global().RemoveAppender(&log);
    EXPECT_EQ(walked.Columns, Row{"n"});
    EXPECT_EQ(walked.Rows.size(), 12u);
    EXPECT_EQ(reader.UnplacedMembers(), Row{"late"});
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_NE(log.Lines[0].find("Row 12: member \"late\" has no column"), std::string::npos) << log.Lines[0];
}

TEST_F(JsonReaderTest, AReaderKeepsItsFileWhileTheCacheMovesOn) {
    TJsonReader first;
    first.SetFileName(Dir.write("first.jsonl", "{\"n\": 1}\n{\"n\": 2}\n{\"n\": 3}\n"));
    first.DataItem = "[]";
    first.Open();
    for (std::size_t i = 0; i <= TJsonNodeCache::MaxEntries; ++i) {
        TJsonReader other;
        other.SetFileName(Dir.write("other" + std::to_string(i) + ".json", "[{\"x\": 1}]"));
        other.Open();
    }
    first.GotoIndex(2);
    EXPECT_EQ(first.GetFieldValue(0), "2");
    first.Next();
    EXPECT_EQ(first.GetFieldValue(0), "3");
}

TEST_F(JsonReaderTest, ChoicesOfTheSourcePage) {
    TJsonReader reader;
    reader.SetFileName(Dir.write("orders.json", Orders));
    EXPECT_EQ(reader.GetFirstDataItemChoice(), "orders");
    EXPECT_TRUE(reader.HasColumns("{}|orders"));
    EXPECT_FALSE(reader.HasColumns("{}|missing"));
    reader.DataItem = "{}|orders";
    reader.Sublevel = 2;
    reader.Open();
    EXPECT_EQ(reader.RecordOnChoices, Row{"lines"});
    EXPECT_EQ(reader.DataItemChoices, Row{"{}"});
    EXPECT_EQ(reader.ItemLabel, "orders");
}

// A view that shows each value's start reads a record holding a large array
// from the array's leading elements: the same columns, choices, rows and value
// starts as a full read, the whole array read only where those elements fall
// short of the characters shown.
TEST_F(JsonReaderTest, AValuesStartIsShownWithoutReadingALargeArrayWhole) {
    std::string items;
    for (int i = 0; i < 40; ++i)
        items += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"tag\":{\"k\":\"tag " + std::to_string(i) + "\"}}";
    const std::string root = Dir.write("root.json", "{\"meta\":{\"n\":1},\"items\":[" + items + "]}");
    const std::string nested = Dir.write("nested.json", "{\"meta\":1,\"data\":{\"items\":[" + items + "],\"z\":2}}");
    struct Case {
        std::string File, DataItem;
        int Sublevel;
        std::string RecordOn;
        std::size_t Chars;
        bool Cut;   // some value shown ends early: the array was not read whole
    } cases[] = {
        {root, "{}", 1, "", 60, true},
        {root, "{}", 3, "", 60, false},     // items.id and items.tag.k come from its first element
        {root, "{}", 1, "", 5000, false},   // the kept elements are too short: read whole
        {root, "{}", 1, "items", 60, false},
        {root, "{}|items", 1, "", 60, false},
        {nested, "{}", 1, "", 60, true},
        {nested, "{}", 2, "", 60, true},
        {nested, "{}|data", 1, "", 60, true},
    };
    TWholeJsonObjectReader::SetStreamLimits(0, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File + " " + c.DataItem + " sublevel " + std::to_string(c.Sublevel) + " on " + c.RecordOn +
                     " chars " + std::to_string(c.Chars));
        TJsonNodeCache::Clear();
        TJsonReader full;
        full.SetFileName(c.File);
        full.DataItem = c.DataItem;
        full.Sublevel = c.Sublevel;
        full.RecordOn = c.RecordOn;
        TJsonReader shown;
        shown.SetFileName(c.File);
        shown.DataItem = c.DataItem;
        shown.Sublevel = c.Sublevel;
        shown.RecordOn = c.RecordOn;
        shown.DisplayChars = c.Chars;
        const Walked whole = Walk(full);
        const Walked start = Walk(shown);
        const TJsonPath array = c.File == root ? TJsonPath{".items"} : TJsonPath{".data", ".items"};
        ASSERT_NE(TJsonNodeCache::GetObjectReader(c.File)->StreamedArray(array), nullptr);
        EXPECT_EQ(start.Columns, whole.Columns);
        EXPECT_EQ(start.Total, whole.Total);
        EXPECT_EQ(shown.RecordOnChoices, full.RecordOnChoices);
        EXPECT_EQ(shown.DataItemChoices, full.DataItemChoices);
        ASSERT_EQ(start.Rows.size(), whole.Rows.size());
        bool cut = false;
        for (std::size_t r = 0; r < whole.Rows.size(); ++r) {
            ASSERT_EQ(start.Rows[r].size(), whole.Rows[r].size());
            for (std::size_t i = 0; i < whole.Rows[r].size(); ++i) {
                EXPECT_EQ(start.Rows[r][i].substr(0, c.Chars), whole.Rows[r][i].substr(0, c.Chars));
                cut = cut || start.Rows[r][i] != whole.Rows[r][i];
            }
        }
        EXPECT_EQ(cut, c.Cut);
    }
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
}

// A whole document gives the same rows, or the same refusal, whether its large
// array is read element by element or the file is parsed as one tree. The tree
// read takes a file with zero bytes as UTF-16 and a line that is not UTF-8 as
// Windows-1252, comments included: such a file is never streamed.
TEST_F(JsonReaderTest, StreamedAndTreeReadsAgreeWhateverTheComments) {
    using namespace std::string_literals;
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "{\"a\": " + std::to_string(i) + "}, ";
    struct Case {
        const char* name;
        std::string json;
        bool streamed;
    } cases[] = {
        {"zero byte in a last comment", "[0.4e0066999] // \0\xff"s, false},
        {"not UTF-8 in a last comment", "[{\"a\": \"é\"}] // \xff", false},
        {"not UTF-8 in a first comment", "/* \xff */ [" + eleven + "{\"a\": \"é\"}]", false},
        {"not UTF-8 between streamed elements", "[" + eleven + "\n{\"a\": \"é\"} /* \xff */, {\"a\": 12}]", false},
        {"UTF-8 comments", "// ü\n[" + eleven + "{\"a\": \"é\"} /* \0\0ü */, {\"a\": 12}] // ü"s, true},
    };
    // The rows as one text, or the refusal; whether the root array was streamed.
    const auto read = [](const std::string& path, bool& streamed) {
        TJsonNodeCache::Clear();
        std::string rows;
        streamed = false;
        try {
            const Walked walked = Read(path, "[]");
            rows = std::to_string(walked.Total) + "\n";
            for (const Row& row : walked.Rows)
                for (const std::string& value : row)
                    rows += value + "|";
            streamed = TJsonNodeCache::GetObjectReader(path)->StreamedArray({}) != nullptr;
        } catch (const Exception& e) {
            rows = "error: " + e.message();
        }
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Dir.write("case.json", c.json);
        bool wasStreamed = false;
        const std::string tree = read(path, wasStreamed);
        TWholeJsonObjectReader::SetStreamLimits(0, 16);
        const std::string streamed = read(path, wasStreamed);
        TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
        EXPECT_EQ(streamed, tree);
        EXPECT_EQ(wasStreamed, c.streamed);
    }
}

} // namespace
} // namespace tarnwick
