/*
 * Tests how the layout of a JSON file is chosen and how records are read from it. Each test writes
 * a small file into a temporary folder or loads a data file, then passes it to the format detector
 * or to TJsonObjectReader::CreateForFile. It then checks which reader class comes back, the text
 * and file line of each record, and the messages for files that cannot be read. LayoutOf maps a
 * reader's dynamic type to a layout, AllObjects walks a reader from Reset to its end, and
 * ParseError runs a full parse on one record's text.
 */
#include "jsonsource/JsonFormatDetector.h"
#include "jsonsource/JsonObjectReader.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

// Paths are relative to the jsonparse folder of the test data, so "lnav/x.json" becomes
// TARNWICK_TEST_DATA + "/jsonparse/lnav/x.json".
std::string DataFile(const std::string& name) { return std::string(TARNWICK_TEST_DATA) + "/jsonparse/" + name; }

// Whole covers every reader that is neither the one-line class nor the multi-line class.
enum class TLayout { OneLine, MultiLine, Whole };

TLayout LayoutOf(const TJsonObjectReader& reader)
{
    // The one-line class is tested first, so a reader that matches both casts counts as OneLine.
    if (dynamic_cast<const TOneLineJsonObjectReader*>(&reader))
        return TLayout::OneLine;
    if (dynamic_cast<const TMultipleLineJsonObjectReader*>(&reader))
        return TLayout::MultiLine;
    return TLayout::Whole;
}

// The defaulted equality compares both text and line, so comparing two vectors checks every
// record's text and file line together, and operator<< prints any mismatch as "line: text".
struct TObject {
    std::string Text;
    int Line;
    bool operator==(const TObject&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TObject& o) { return out << o.Line << ": " << o.Text; }

// Every object from the start, as the JSON reader walks them.
std::vector<TObject> AllObjects(TJsonObjectReader& reader)
{
    std::vector<TObject> objects;
    // Reset comes first so that the walk starts at the first record even after Document() or
    // SkipTo has moved the reader.
    reader.Reset();
    while (reader.HasMoreObjects()) {
        EXPECT_TRUE(reader.ReadNextObject());
        objects.push_back({std::string(reader.ObjectText()), reader.GetLineNo()});
        // The byte just past the copied length must be a NUL in the reader's own buffer, which
        // shows each record is handed to the parser in place and not copied.
        EXPECT_EQ(reader.ObjectText().data()[objects.back().Text.size()], '\0');   // texts are parsed where they lie
    }
    // Once the last record has been read, one more read must fail and leave an empty text rather
    // than the last record.
    EXPECT_FALSE(reader.ReadNextObject());
    EXPECT_EQ(reader.ObjectText(), "");
    return objects;
}

// An empty result means the text parsed; otherwise the result is the parser's positioned message.
std::string ParseError(const std::string& text)
{
    TJsonDocument doc;
    try {
        doc.Parse(text);
    } catch (const Exception& e) {
        return e.message();
    }
    return "";
}

TEST(JsonLayout, DetectsTheLayoutFromTheFirstLines)
{
    test::TempDir dir;
    struct Case { const char* name; const char* text; TLayout layout; };
    const Case cases[] = {
        {"five", "{\"a\":1}\n{\"a\":2},\n{\"a\":3}\n{\"a\":4}\n{\"a\":5}\n", TLayout::OneLine},
        {"oneThenBracket", "{\"a\":1}\n]\n", TLayout::Whole},
        {"blankAndComments", "# head\n\n{\"a\":1}\n\n// note\n{\"a\":2}\n", TLayout::OneLine},
        {"badLineAmongObjects", "{\"a\":1}\n{\"a\":\n{\"a\":3}\n", TLayout::OneLine},
        {"multi", "{\n \"a\": 1\n}\n\n// next\n{\n \"a\": 2\n}\n", TLayout::MultiLine},
        {"multiWithSeparator", "{\n \"a\": 1\n}\n,\n{\n \"a\": 2\n}\n", TLayout::MultiLine},
        {"blankFirst", "\n{\n \"a\": 1\n}\n{\n \"a\": 2\n}\n", TLayout::MultiLine},
        {"prettySingle", "{\n \"a\": {\n  \"b\": 1\n}\n}\n", TLayout::Whole},
        {"array", "[\n{\"a\":1},\n{\"a\":2}\n]\n", TLayout::Whole},
    };
    // The checks run in a fixed order: one object per line first, then multi-line objects, and
    // Whole only when both fail. So "badLineAmongObjects" still counts as one per line despite its
    // broken second line.
    TJsonFormatDetector& detector = TJsonFormatDetector::Global();
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.text);
        const TLayout layout = detector.IsOneObjectPerLine(path) ? TLayout::OneLine
                             : detector.IsMultiLineObjects(path) ? TLayout::MultiLine
                             : TLayout::Whole;
        EXPECT_EQ(layout, c.layout) << c.name;
    }
    EXPECT_TRUE(FirstLineStartsArray(dir.file("array")));
    EXPECT_FALSE(FirstLineStartsArray(dir.file("multi")));
    // Leading blank lines and spaces before the bracket still count as the first line starting an
    // array.
    EXPECT_TRUE(FirstLineStartsArray(dir.write("lateArray", "\r\n  [1]")));
}

// Blank and comment lines are neither records nor counted; CR LF, CR and "},"
// endings are read; the count is exact; line numbers are the file's own.
TEST(JsonLayout, OneObjectPerLine)
{
    test::TempDir dir;
    // Lines are numbered as in the file, whatever the ending: "# exported" is 1, {"a":1} is 2, the
    // blank is 3, {"a":2}, is 4, "// skipped" ends at a lone CR on 5, and {"a":3} is 6.
    const std::string path =
        dir.write("lines.json", "# exported\r\n{\"a\":1}\r\n\r\n  {\"a\":2},\r\n// skipped\r{\"a\":3}\r/* c */\n\n");
    const auto reader = TJsonObjectReader::CreateForFile(path);
    ASSERT_EQ(LayoutOf(*reader), TLayout::OneLine);
    EXPECT_TRUE(reader->IsMultiObject());
    EXPECT_EQ(reader->ObjectCount(), 3);
    // Document() already holds the first record parsed before any walk.
    EXPECT_EQ(reader->Document().Member("a").View(), "1");
    EXPECT_EQ(AllObjects(*reader), (std::vector<TObject>{{"{\"a\":1}", 2}, {"{\"a\":2}", 4}, {"{\"a\":3}", 6}}));
    // SkipTo takes a zero-based position, but ObjectIndex then reports 2 for the second record.
    reader->SkipTo(1);
    EXPECT_EQ(reader->ObjectText(), "{\"a\":2}");
    EXPECT_EQ(reader->ObjectIndex(), 2);
}

TEST(JsonLayout, BadLinesKeepTheirTextAndLineNumber)
{
    const auto reader = TJsonObjectReader::CreateForFile(DataFile("lnav/logfile_invalid_json.json"));
    ASSERT_EQ(LayoutOf(*reader), TLayout::OneLine);
    const auto objects = AllObjects(*reader);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[2].Line, 3);
    EXPECT_EQ(objects[2].Text.substr(0, 40), "{\"ts\": \"2013-09-06T22:00:49.124817Z\", \"@");
    // A line that fails to parse is still returned as a record, with its own text and line.
    EXPECT_NE(ParseError(objects[2].Text), "");
    for (const int good : {0, 1, 3, 4})
        EXPECT_EQ(ParseError(objects[static_cast<std::size_t>(good)].Text), "") << good;

    // 13 JSON lines and 5 plain text lines, CR LF.
    const auto mixed = TJsonObjectReader::CreateForFile(DataFile("lnav/logfile_mixed_json2.json"));
    int bad = 0;
    for (const TObject& o : AllObjects(*mixed))
        bad += !ParseError(o.Text).empty();
    // All 18 lines are records, 13 of JSON and 5 of plain text, and exactly the 5 plain ones fail
    // to parse.
    EXPECT_EQ(mixed->ObjectCount(), 18);
    EXPECT_EQ(bad, 5);

    const auto trailing = TJsonObjectReader::CreateForFile(DataFile("duckdb/trailing_content.ndjson"));
    const auto objects2 = AllObjects(*trailing);
    ASSERT_EQ(objects2.size(), 3u);
    EXPECT_EQ(ParseError(objects2[1].Text), "Unexpected text after the JSON value, at line 1, col 8");

    // The same five records are counted with LF endings and with CR LF endings.
    EXPECT_EQ(TJsonObjectReader::CreateForFile(DataFile("duckdb/example_r.ndjson"))->ObjectCount(), 5);
    EXPECT_EQ(TJsonObjectReader::CreateForFile(DataFile("duckdb/example_rn.ndjson"))->ObjectCount(), 5);
}

TEST(JsonLayout, BadFirstObjectFailsTheFile)
{
    test::TempDir dir;
    const std::string path = dir.write("bad.json", "\n{\"a\":}\n{\"a\":2}\n{\"a\":3}\n");
    try {
        TJsonObjectReader::CreateForFile(path);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Unexpected character, at line 1, col 6\r\nCan not parse JSON on line 2");
    }
}

// Objects end at the line whose bracket closes them, however they are indented:
// lines after an inner "}" stay in the object, counts are exact whatever the
// objects' sizes, and text after an object's closing bracket is kept so that
// its parse fails instead of being dropped.
TEST(JsonLayout, MultiLineObjects)
{
    test::TempDir dir;
    const std::string path = dir.write("multi.json",
                                       "{\n"
                                       "\"a\": 1,\n"
                                       "\"inner\": {\n"
                                       "\"x\": \"}\"\n"
                                       "},\n"
                                       "\"b\": 2\n"
                                       "},\n"
                                       "\n"
                                       ",\n"
                                       "{\n"
                                       "  // a comment with a { in it\n"
                                       "  \"c\": [1,\n"
                                       "2]\n"
                                       "}\n"
                                       "{\n"
                                       "\"d\": 4\n"
                                       "} {\"e\": 5}\n"
                                       "stray text\n"
                                       "{\n"
                                       "\"f\": 6\n"
                                       "}\n"
                                       "]\n");
    const auto reader = TJsonObjectReader::CreateForFile(path);
    ASSERT_EQ(LayoutOf(*reader), TLayout::MultiLine);
    EXPECT_EQ(reader->ObjectCount(), 5);
    EXPECT_EQ(reader->Document().Member("b").View(), "2");
    const auto objects = AllObjects(*reader);
    ASSERT_EQ(objects.size(), 5u);
    // A line that starts no object becomes a record of its own, so it fails at parse time instead
    // of vanishing.
    EXPECT_EQ(objects[3], (TObject{"stray text", 18}));
    EXPECT_EQ(objects[4], (TObject{"{\r\n\"f\": 6\r\n}\r\n", 19}));
    // Record texts are rebuilt with CR LF after each line, even though the file uses LF.
    EXPECT_EQ(objects[0], (TObject{"{\r\n\"a\": 1,\r\n\"inner\": {\r\n\"x\": \"}\"\r\n},\r\n\"b\": 2\r\n}\r\n", 1}));
    EXPECT_EQ(objects[1].Line, 10);
    EXPECT_EQ(ParseError(objects[1].Text), "");
    EXPECT_EQ(objects[2].Line, 15);
    EXPECT_EQ(ParseError(objects[2].Text), "Unexpected text after the JSON value, at line 3, col 3 (offset 13)");
}

TEST(JsonLayout, WholeDocumentAndItsRecovery)
{
    test::TempDir dir;
    struct Case { const char* name; const char* text; const char* json; };
    // When the whole text does not parse, text around the braced region is stripped: a call
    // wrapper, an assignment prefix or hash lines, and braces that wrap only an array give the
    // array.
    const Case cases[] = {
        {"plain", "[{\"a\":1},\n{\"a\":2}]", "[{\"a\":1},{\"a\":2}]"},
        {"padded", "data({\"a\":[1,2]})", "{\"a\":[1,2]}"},
        {"prefixed", "var x = {\"a\":1}", "{\"a\":1}"},
        {"hashLines", "# one\n# two\n[1]", "[1]"},
        {"wrappedArray", "{ [1,2] }", "[1,2]"},
    };
    for (const Case& c : cases) {
        const auto reader = TJsonObjectReader::CreateForFile(dir.write(c.name, c.text));
        ASSERT_EQ(LayoutOf(*reader), TLayout::Whole) << c.name;
        EXPECT_FALSE(reader->IsMultiObject());
        EXPECT_EQ(reader->ObjectCount(), 1);
        EXPECT_EQ(reader->GetLineNo(), 1);
        EXPECT_EQ(reader->Document().ToJson(), c.json) << c.name;
    }
    // These two calls pin what ExtractJsonText returns for text with no brace and for blank text.
    EXPECT_EQ(ExtractJsonText(dir.write("noBrace", "text")), "{");
    EXPECT_EQ(ExtractJsonText(dir.write("empty", " \n")), "");

    // Not JSON and not repairable: the parser's own message about the file as written.
    try {
        TJsonObjectReader::CreateForFile(dir.write("garbage", "[1, 2,,]"));
        FAIL();
    } catch (const Exception& e) {
        // Column 7 is the second comma in the text as written, not in any repaired text.
        EXPECT_EQ(e.message(), "Unexpected character, at line 1, col 7");
    }
}

// A document followed by more JSON text is never cut short silently.
TEST(JsonLayout, TextAfterAWholeDocumentFailsClearly)
{
    test::TempDir dir;
    const std::string indented = dir.write("indented.json", " {\n  \"a\": 1\n }\n {\n  \"a\": 2\n }\n");
    try {
        TJsonObjectReader::CreateForFile(indented);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "File \"" + indented +
                                   "\" maybe not a valid JSON file. Unexpected text after the JSON value, at line 4, col 2 (offset 16)");
    }
    EXPECT_THROW(TJsonObjectReader::CreateForFile(DataFile("duckdb/multiple_objects_per_line.ndjson")), Exception);
}

// The same records in five encodings, with and without byte-order mark, give the same objects.
TEST(JsonLayout, EncodingsGiveIdenticalObjects)
{
    const auto expected = TJsonObjectReader::CreateForFile(DataFile("cities/cities_FR.utf8.json"));
    const std::string json = expected->Document().ToJson();
    ASSERT_EQ(expected->Document().Count(), 225u);
    EXPECT_EQ(expected->Document().Element(0).Member("name").View(), "Peyrat-le-Ch\xC3\xA2teau");
    EXPECT_NE(json.find("\"V\\u0153uil-et-Giget\""), std::string::npos);   // œ is above U+00FF: escaped in JSON text
    for (const char* name : {"cities_FR.utf8-bom.crlf.json", "cities_FR.cp1252.crlf.json", "cities_FR.utf16le-bom.crlf.json",
                             "cities_FR.utf16be-bom.crlf.json", "cities_FR.utf16le.crlf.json"}) {
        const auto reader = TJsonObjectReader::CreateForFile(DataFile(std::string("cities/") + name));
        // Every encoding, with or without a byte-order mark and with CR LF, must decode to the
        // same compact text as the UTF-8 file.
        EXPECT_EQ(reader->Document().ToJson(), json) << name;
    }
}

// The line-based readers decode every encoding too: records one per line.
TEST(JsonLayout, LineBasedEncodings)
{
    test::TempDir dir;
    const std::string text = "{\"n\":\"Sa\xC3\xB4ne\"}\r\n{\"n\":\"\xC5\x92uf\"}\r\n";
    const std::vector<TObject> expected = {{"{\"n\":\"Sa\xC3\xB4ne\"}", 1}, {"{\"n\":\"\xC5\x92uf\"}", 2}};
    const std::string files[] = {
        dir.write("utf8", text),
        dir.write("cp1252", "{\"n\":\"Sa\xF4ne\"}\r\n{\"n\":\"\x8Cuf\"}\r\n"),
        dir.write("le", platform::utf8ToUtf16(text, false)),
        dir.write("be", platform::utf8ToUtf16(text, true)),
    };
    for (const std::string& file : files) {
        const auto reader = TJsonObjectReader::CreateForFile(file);
        ASSERT_EQ(LayoutOf(*reader), TLayout::OneLine) << file;
        EXPECT_EQ(AllObjects(*reader), expected) << file;
    }
}

TEST(JsonLayout, CommentLines)
{
    for (const char* line : {"# x", "#", "// x", "/* x */", "/**/"})
        EXPECT_TRUE(IsCommentLine(line)) << line;
    for (const char* line : {"/* x", "/", "{\"a\":1} // x", " # x"})
        EXPECT_FALSE(IsCommentLine(line)) << line;
}

} // namespace
} // namespace tarnwick
