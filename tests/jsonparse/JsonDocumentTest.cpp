#include "jsonsource/JsonDocument.h"
#include "jsonsource/JsonParser.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// What the check that builds no values says of the text: as ParseError.
std::string CheckError(std::string_view text)
{
    const std::string copy(text);   // the check needs the NUL after the text
    try {
        TJsonParser().Check(copy);
    } catch (const Exception& e) {
        return e.message();
    }
    return "(parsed)";
}

// The parse's message; the check must say the same of every text.
std::string ParseError(std::string_view text)
{
    TJsonDocument doc;
    std::string error = "(parsed)";
    try {
        doc.Parse(text);
    } catch (const Exception& e) {
        EXPECT_FALSE(doc.Root().Exists());
        error = e.message();
    }
    EXPECT_EQ(CheckError(text), error) << text;
    return error;
}

std::string Compact(std::string_view text)
{
    TJsonDocument doc;
    doc.Parse(text);
    return doc.Root().ToJson();
}

TEST(JsonDocument, NumbersKeepTheirSourceText)
{
    for (const char* number : {"505874924095815681", "1.50", "1e400", "-0", "1E-999", "-12.5e+3", "10000000000000000999"}) {
        TJsonDocument doc;
        doc.Parse(std::string("[") + number + "]");
        EXPECT_EQ(doc.Root().Element(0).Kind(), TJsonKind::Number) << number;
        EXPECT_EQ(doc.Root().Element(0).View(), number);
        EXPECT_EQ(doc.Root().ToJson(), std::string("[") + number + "]");
    }
}

TEST(JsonDocument, NavigatesObjectsAndArrays)
{
    TJsonDocument doc;
    doc.Parse(R"({"id": 7, "name": "Ann\tB\u00e9", "tags": ["x", true, null], "addr": {"city": "Lyon"}})");
    const TJsonValue root = doc.Root();
    ASSERT_TRUE(root.IsObject());
    EXPECT_EQ(root.Count(), 4u);
    EXPECT_EQ(root.MemberName(1), "name");
    EXPECT_EQ(root.MemberValue(1).View(), "Ann\tB\xC3\xA9");
    EXPECT_EQ(root.Member("tags").Count(), 3u);
    EXPECT_EQ(root.Member("tags").Element(1).View(), "true");
    EXPECT_EQ(root.Member("tags").Element(2).Kind(), TJsonKind::Null);
    EXPECT_EQ(root.Member("tags").Member("0").View(), "x");      // on an array a name is an index
    EXPECT_FALSE(root.Member("tags").Member("x").Exists());
    EXPECT_FALSE(root.Member("tags").Element(3).Exists());
    EXPECT_FALSE(root.Member("Name").Exists());                  // names match with regard to case
    EXPECT_FALSE(root.Member("id").Member("a").Exists());
    EXPECT_EQ(root.Member("addr").Member("city").View(), "Lyon");
    EXPECT_EQ(root.Member("missing").View(), "undefined");
    EXPECT_EQ(root.Member("missing").ToJson(), "null");
}

TEST(JsonDocument, LaterDuplicateMemberStaysInItsOwnPlace)
{
    EXPECT_EQ(Compact(R"({"a":1,"b":2,"a":3})"), R"({"b":2,"a":3})");
    EXPECT_EQ(Compact(R"({"a":1,"\u0061":2})"), R"({"a":2})");    // equal after escapes
    // A large keyed map takes another path through the duplicate check.
    std::string big = "{";
    for (int i = 0; i < 100; ++i)
        big += "\"k" + std::to_string(i % 60) + "\":" + std::to_string(i) + ",";
    big.back() = '}';
    TJsonDocument doc;
    doc.Parse(big);
    ASSERT_EQ(doc.Root().Count(), 60u);
    EXPECT_EQ(doc.Root().MemberName(0), "k40");
    EXPECT_EQ(doc.Root().Member("k0").View(), "60");
    EXPECT_EQ(doc.Root().Member("k59").View(), "59");
}

TEST(JsonDocument, RepeatedNamesAreFoundPerObjectAndByTheirWholeText)
{
    // Same length, first and last byte, different text: both stay.
    EXPECT_EQ(Compact(R"({"price":1,"prize":2,"pr\u0069ce":3})"), R"({"prize":2,"price":3})");
    // Each object has its own names: a repeat inside one does not touch its neighbours.
    EXPECT_EQ(Compact(R"({"a":{"a":1,"b":2,"a":3},"b":{"a":4},"c":[{"a":5,"a":6}]})"),
              R"({"a":{"b":2,"a":3},"b":{"a":4},"c":[{"a":6}]})");
    // Many distinct names, none dropped.
    std::string many = "{";
    for (int i = 0; i < 300; ++i)
        many += "\"n" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many.back() = '}';
    TJsonDocument doc;
    doc.Parse(many);
    EXPECT_EQ(doc.Root().Count(), 300u);
    EXPECT_EQ(doc.Root().MemberName(299), "n299");
}

// The string scan takes the input in blocks: a quote, backslash, control
// character or the end of the text is found wherever it falls in a block.
TEST(JsonDocument, StringScanFindsEveryStopByteAtAnyPosition)
{
    for (std::size_t at = 0; at < 40; ++at) {
        const std::string run(at, 'x');
        const std::string wide = std::string(at % 3, 'x') + "\xC3\xA9\xE2\x82\xAC" + std::string(at, 'y');
        EXPECT_EQ(Compact("[\"" + run + "\"]"), "[\"" + run + "\"]") << at;
        TJsonDocument doc;
        doc.Parse("[\"" + wide + "\"]");
        EXPECT_EQ(doc.Root().Element(0).View(), wide) << at;
        EXPECT_EQ(Compact("[\"" + run + "\\n" + run + "\"]"), "[\"" + run + "\\n" + run + "\"]") << at;
        const std::string col = std::to_string(at + 3);
        EXPECT_EQ(ParseError("[\"" + run + "\x1F\"]"), "Control character in string, at line 1, col " + col) << at;
        EXPECT_EQ(ParseError("[\"" + run + '\0' + "\"]"), "Control character in string, at line 1, col " + col) << at;
        EXPECT_EQ(ParseError("[\"" + run), "Unterminated string, at line 1, col 2") << at;
        EXPECT_EQ(ParseError("[\"" + run + "\\q\"]"), "Invalid escape in string, at line 1, col " + col) << at;
    }
}

TEST(JsonDocument, CommentsAndShellWords)
{
    TJsonDocument doc;
    doc.Parse("// head\n{ /* a */ \"a\" : 1, // b\n \"d\": ISODate(\"2020-01-02T00:00:00Z\"),\n"
              " \"n\": NumberLong(12) , \"o\": ObjectId(\"5f,1\"), \"x\": [NumberInt(3)], \"y\": NaN\n} /* tail */\n");
    const TJsonValue root = doc.Root();
    EXPECT_EQ(root.Member("a").View(), "1");
    EXPECT_EQ(root.Member("d").View(), "ISODate(\"2020-01-02T00:00:00Z\")");
    EXPECT_EQ(root.Member("d").Kind(), TJsonKind::String);
    EXPECT_EQ(root.Member("n").View(), "NumberLong(12)");
    EXPECT_EQ(root.Member("o").View(), "ObjectId(\"5f,1\")");
    EXPECT_EQ(root.Member("x").Element(0).View(), "NumberInt(3)");
    EXPECT_EQ(root.Member("y").View(), "NaN");
}

// The walk tests the byte compact text has at each step before it skips
// white space and comments: any gap between tokens gives the same values.
TEST(JsonDocument, GapsBetweenTokensChangeNoValue)
{
    const std::vector<std::string> tokens = {"{", "\"a\"", ":", "[", "1", ",", "-2.5e3", ",", "true", ",", "{", "}",
                                             ",", "[", "]", ",", "\"x\\ny\"", "]", ",", "\"b\"", ":", "null", "}"};
    std::string compact;
    for (const std::string& token : tokens)
        compact += token;
    for (const char* gap : {" ", "\r\n\t ", "/* c */", "// c\n", " /**/ // c\n\t"}) {
        std::string spaced = gap;
        for (const std::string& token : tokens)
            spaced += token + gap;
        EXPECT_EQ(Compact(spaced), compact) << spaced;
    }
}

TEST(JsonDocument, BlankTextGivesNoValue)
{
    for (const char* text : {"", "  \r\n\t", "// only a comment", "/* x */ "}) {
        TJsonDocument doc;
        doc.Parse(text);
        EXPECT_FALSE(doc.Root().Exists()) << text;
    }
}

TEST(JsonDocument, ErrorsNameTheReasonAndPosition)
{
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"{\"a\" 1}", "Expected ':', at line 1, col 6"},
        {"[1,]", "Unexpected character, at line 1, col 4"},
        {"{\"a\":1}\n{\"b\":2}", "Unexpected text after the JSON value, at line 2, col 1 (offset 8)"},
        {"[\n  \"\xC3\xA9\xC3\xA9\", 01]", "Invalid number, at line 2, col 9 (offset 12)"},
        {"{\"a\":\"b", "Unterminated string, at line 1, col 6"},
        {"[\"a\\x\"]", "Invalid escape in string, at line 1, col 4"},
        {"[\"\\uD800\"]", "Unpaired surrogate in \\u escape, at line 1, col 3"},
        {"[\"a\tb\"]", "Control character in string, at line 1, col 4"},
        {"[tru]", "Invalid literal, at line 1, col 2"},
        {"[1 /* open", "Unterminated comment, at line 1, col 4"},
        {"{\"a\":[1,2}", "Expected ',' or ']', at line 1, col 10"},
        {"[NaN]", "Unexpected end of text, at line 1, col 6"},
        // After white space and comments, and in numbers and literals ended early.
        {"{\"a\" /* c */ 1}", "Expected ':', at line 1, col 14"},
        {"{\"a\": /", "Unexpected character, at line 1, col 7"},
        {"[1 , /**/ ]", "Unexpected character, at line 1, col 11"},
        {"{ ,", "Expected a member name in double quotation marks, at line 1, col 3"},
        {"{\"a\":1 ,\n 2}", "Expected a member name in double quotation marks, at line 2, col 2 (offset 10)"},
        {"[[1] x", "Expected ',' or ']', at line 1, col 6"},
        {"{\"a\":[] x", "Expected ',' or '}', at line 1, col 9"},
        {"[1 ", "Unexpected end of text, at line 1, col 4"},
        {"[12e]", "Invalid number, at line 1, col 2"},
        {"[1.]", "Invalid number, at line 1, col 2"},
        {"[7a]", "Invalid number, at line 1, col 2"},
        {"[3-]", "Invalid number, at line 1, col 2"},
        {"[-]", "Invalid number, at line 1, col 2"},
        {"[true_]", "Invalid literal, at line 1, col 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(JsonDocument, DeepNestingIsAnErrorNotAStackOverflow)
{
    EXPECT_EQ(ParseError(std::string(100000, '[')), "Nesting deeper than 1024 levels, at line 1, col 1025");
    const std::string deepest = std::string(TJsonDocument::MaxDepth, '[') + std::string(TJsonDocument::MaxDepth, ']');
    EXPECT_EQ(Compact(deepest), deepest);
}

TEST(JsonDocument, FirstValueModeStopsAfterTheValue)
{
    TJsonDocument doc;
    const std::string text = "{\"a\":1}\n{\"a\":2} trailing";
    doc.Parse(text, TJsonParseMode::FirstValue);
    EXPECT_EQ(doc.Root().Member("a").View(), "1");
    EXPECT_EQ(doc.StopOffset(), 7u);
    EXPECT_EQ(doc.StopLine(), 0);
    doc.Parse("\n\n[1,\n2]\n", TJsonParseMode::FirstValue);
    EXPECT_EQ(doc.StopLine(), 3);
}

// A leading object or array of plain JSON is parsed out of a longer text; a
// comment or shell word in it, or an end beyond the text, leaves it to the caller.
TEST(JsonDocument, LeadingValueOfPlainJson)
{
    struct Case { const char* text; std::size_t length; };
    const Case cases[] = {
        {"{\"a\":[1,{\"b\":\"}]\\\"\"}]} ,{\"a\":2}", 22},
        {"[1, 2]]] trailing", 6},
        {"{\"a\":\"\\u00e9\"}\n", 14},
        {"{\"a\":1 /* } */}, {}", 0},
        {"{\"a\":NumberInt(1)}, {}", 0},
        {"{\"a\":[1,2", 0},
        {"{\"a\":tru}", 0},
        {"\"text\", {}", 0},
        {"", 0},
    };
    TJsonDocument doc;
    for (const Case& c : cases) {
        EXPECT_EQ(doc.ParseLeadingValue(c.text), c.length) << c.text;
        if (c.length == 0) {
            EXPECT_FALSE(doc.Root().Exists()) << c.text;
            continue;
        }
        const std::string value = std::string(c.text).substr(0, c.length);
        EXPECT_EQ(doc.Text(), value);
        EXPECT_EQ(doc.Root().ToJson(), Compact(value)) << c.text;
    }
}

TEST(JsonDocument, CompactTextEscapesAsSpecified)
{
    EXPECT_EQ(Compact("{ \"a\" : [ 1 , 2.50 ] ,\n \"b\" : { } , \"c\":[ ] }"), R"({"a":[1,2.50],"b":{},"c":[]})");
    // \b \t \n \f \r \" \/ \\ by name; other controls and everything above U+00FF as \u (upper-case hex);
    // U+0080..U+00FF stay as they are.
    EXPECT_EQ(Compact(R"(["\b\t\n\f\r\"/\\\u0001\u001f\u00e9\u00ff\u0100\u4e2d\ud83d\ude00"])"),
              "[\"\\b\\t\\n\\f\\r\\\"\\/\\\\\\u0001\\u001F\xC3\xA9\xC3\xBF\\u0100\\u4E2D\\uD83D\\uDE00\"]");
    EXPECT_EQ(Compact(R"({"\u4e2d":"x"})"), R"({"\u4E2D":"x"})");
    EXPECT_EQ(Compact(R"(["a\u0000b"])"), R"(["a\u0000b"])");
}

TEST(JsonDocument, OneDocumentParsesManyTexts)
{
    TJsonDocument doc;
    doc.Parse(R"({"a":"x\ny"})");
    EXPECT_EQ(doc.Root().Member("a").View(), "x\ny");
    EXPECT_THROW(doc.Parse("{"), Exception);
    EXPECT_FALSE(doc.Root().Exists());
    doc.Parse("[true]");
    EXPECT_EQ(doc.Root().Element(0).View(), "true");
}

// The JSONTestSuite parsing set: y_ must parse, n_ must fail with a positioned
// message (or, for blank text, give no value at all), i_ may go either way but
// must not crash.
TEST(JsonDocument, ConformanceSuite)
{
    // Comments are part of our reader's language, so these rejected files hold valid text for it.
    const std::set<std::string> acceptedExtensions = {
        "n_object_trailing_comment.json", "n_object_trailing_comment_slash_open.json",
        "n_structure_object_with_comment.json",
    };
    const fs::path folder = fs::path(TARNWICK_TEST_DATA) / "jsonparse" / "JSONTestSuite" / "test_parsing";
    int accepted = 0, rejected = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        TJsonDocument doc;
        std::string error;
        try {
            doc.ParseFile(entry.path().string());
        } catch (const Exception& e) {
            error = e.message();
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ParseError(bytes);   // the check agrees with the parse
        if (name[0] == 'y') {
            EXPECT_EQ(error, "") << name;
            ++accepted;
        } else if (name[0] == 'n' && !acceptedExtensions.count(name)) {
            if (error.empty())
                EXPECT_FALSE(doc.Root().Exists()) << name;
            else
                EXPECT_NE(error.find(", at line "), std::string::npos) << name << " gave \"" << error << "\"";
            ++rejected;
        } else if (acceptedExtensions.count(name)) {
            EXPECT_EQ(error, "") << name;
        }
    }
    EXPECT_EQ(accepted, 95);
    EXPECT_EQ(rejected, 188 - static_cast<int>(acceptedExtensions.size()));
}

} // namespace
} // namespace tarnwick
