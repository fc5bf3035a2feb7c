/*
 * Tests RunPreview, which takes key=value arguments (preview=FILE, rows, dataitem, sublevel),
 * writes the records as CSV with CRLF line ends to one stream and messages to another, and returns
 * an exit code. Every run goes through Preview, which clears the node cache afterwards so no
 * parsed file is kept from one run to the next. The cases cover CSV quoting, a bad line in a
 * one-object-per-line file, nested records, several encodings, and failures that print one line
 * and give 2.
 */
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/Preview.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnwick {
namespace {

const std::string Data = std::string(TARNWICK_TEST_DATA) + "/jsonsource/";

struct Result {
    int Code;
    std::string Out;
    std::string Err;
};

// Both streams are captured as text so a test can compare the whole output, byte for byte.
Result Preview(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunPreview(args, out, err);
    TJsonNodeCache::Clear();
    return {code, out.str(), err.str()};
}

// A field is quoted only when it holds a comma, a quote or a line break, and quotes inside are
// doubled: say "hi" becomes "say ""hi""". An empty value stays empty and non-ASCII text passes
// unquoted.
TEST(Preview, CsvFieldsFollowRfc4180) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},           {"", ""},
        {"a,b", "\"a,b\""},           {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""}, {"Château", "Château"},
    };
    for (const auto& [value, field] : cases) {
        std::string line;
        AppendCsvField(line, value);
        EXPECT_EQ(line, field);
    }
}

TEST(Preview, OneObjectPerLineWithCrlfBlankLinesAndABadLine) {
    test::TempDir dir;
    const std::string path = dir.write("log.jsonl",
                                       "{\"id\": 1, \"msg\": \"a, b\"}\r\n"
                                       "\r\n"
                                       "{\"id\": 2, \"msg\": null}\r\n"
                                       "{\"id\": 3, \"msg\": \"broken}\r\n"
                                       "{\"id\": 4, \"msg\": \"say \\\"x\\\"\"}\r\n");
    const Result result = Preview({"preview=" + path});
    EXPECT_EQ(result.Code, 1);   // a line that does not parse: partly, as a run would end
    EXPECT_EQ(result.Out, "id,msg\r\n1,\"a, b\"\r\n2,null\r\n4,\"say \"\"x\"\"\"\r\n");
    EXPECT_EQ(result.Err.rfind("Row 3: ", 0), 0u) << result.Err;
    EXPECT_NE(result.Err.find("Can not parse JSON on line 4"), std::string::npos) << result.Err;

    const Result limited = Preview({"preview=" + path, "rows=1"});
    EXPECT_EQ(limited.Out, "id,msg\r\n1,\"a, b\"\r\n");
    EXPECT_EQ(limited.Code, 0);   // the bad line is never reached
}

TEST(Preview, TweetsUnderStatuses) {
    const Result result =
        Preview({"preview=" + Data + "twitter/twitter_3.json", "dataitem={}|statuses", "sublevel=2", "rows=2"});
    ASSERT_EQ(result.Code, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    // The header is the text up to the first CRLF; at sublevel 2 nested members show as dotted
    // names.
    const std::string header = result.Out.substr(0, result.Out.find("\r\n"));
    EXPECT_EQ(header.rfind("metadata.result_type,metadata.iso_language_code,created_at,id,id_str,text,", 0), 0u)
        << header;
    EXPECT_NE(header.find(",user.screen_name,"), std::string::npos);
    EXPECT_NE(result.Out.find("\r\nrecent,ja,Sun Aug 31 00:29:15 +0000 2014,505874924095815700,505874924095815681,"),
              std::string::npos);
}

TEST(Preview, RootArrayOfCities) {
    const Result result = Preview({"preview=" + Data + "cities/cities_head.json", "rows=2"});
    EXPECT_EQ(result.Code, 0);
    EXPECT_EQ(result.Out, "name,lat,lng,country,admin1,admin2\r\n"
                          "Vila,42.53176,1.56654,AD,03,\r\n"
                          "El Tarter,42.57952,1.65362,AD,02,\r\n");
}

// The plain UTF-8 output is the reference, and every other encoding must match it byte for byte.
// "œ" is a letter that Windows-1252 has but Latin-1 lacks.
TEST(Preview, FrenchCitiesInEveryEncodingGiveTheSameRows) {
    const Result reference = Preview({"preview=" + Data + "cities/fr.utf8.json"});
    ASSERT_EQ(reference.Code, 0);
    EXPECT_NE(reference.Out.find("\r\nPeyrat-le-Château,45.81376,1.7726,FR,75,87\r\n"), std::string::npos);
    EXPECT_NE(reference.Out.find("œ"), std::string::npos);
    for (const char* file : {"fr.utf8-bom.crlf.json", "fr.cp1252.crlf.json", "fr.utf16le-bom.crlf.json",
                             "fr.utf16be-bom.crlf.json"}) {
        const Result result = Preview({"preview=" + Data + "cities/" + file});
        EXPECT_EQ(result.Code, 0) << file;
        EXPECT_EQ(result.Out, reference.Out) << file;
    }
}

TEST(Preview, FailuresExitWithTwoAndOneLine) {
    test::TempDir dir;
    const std::string missing = dir.file("missing.json");
    const std::string broken = dir.write("broken.json", "{\n\"a\": [1, 2\n");
    const std::string empty = dir.write("empty.json", "");
    // An empty message checks only the shape of the error, as for the broken file, whose parser
    // text is not fixed here.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"preview=" + missing}, "Can not find file: " + missing},
        {{"preview=" + empty}, "The file is empty: " + empty},
        {{"preview=" + broken}, ""},
        {{"preview=" + broken, "sublevel=x"}, "Invalid sublevel: x"},
        {{"rows=3"}, "No file to preview: preview=FILE"},
    };
    for (const auto& [args, message] : cases) {
        const Result result = Preview(args);
        EXPECT_EQ(result.Code, 2) << args[0];
        EXPECT_EQ(result.Out, "");
        ASSERT_FALSE(result.Err.empty());
        // The only newline must be the last character, so the message is exactly one line.
        EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << "one line: " << result.Err;
        if (!message.empty()) {
            EXPECT_EQ(result.Err, message + "\n");
        }
    }
}

} // namespace
} // namespace tarnwick
