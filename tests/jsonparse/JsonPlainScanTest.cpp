// The lean scan of an array element takes only what the parser's check takes,
// and gives the same length; what it leaves the parser judges.
#include "jsonsource/JsonParser.h"
#include "jsonsource/JsonPlainScan.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// What the element check accepted before the lean scan: the parser's first value,
// met without an extension, in valid UTF-8. 0 when it did not accept.
std::size_t CheckedLength(const std::string& text)
{
    TJsonParser parser;
    try {
        const std::size_t length = parser.Check(text, TJsonParseMode::FirstValue);
        if (parser.SawExtension() || ValidUtf8Length(std::string_view(text).substr(0, length)) != length)
            return 0;
        return length;
    } catch (const Exception&) {
        return 0;
    }
}

// Strict JSON the scan must take itself (else the fast path is never used).
const std::vector<std::string> kPlain = {
    "{}", "[]", "{\"a\":1}", "[1,2,3]", " {\"a\" : [ true , false , null ] } ",
    "{\"n\": [-0, 0.5, -1.25e+10, 3E-2, 10, 1e5]}", "{\"s\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"}",
    "{\"utf8\": \"S\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF\"}", "[[[[{\"deep\": [{}]}]]]]",
    "{\"long\": \"" + std::string(40, 'x') + "\\\"" + std::string(17, 'y') + "\"}\r\n,",
    "{\"a\":\t{\"b\":\n[\r{}]}}trailing", "[\"x\"]]", "{\"dup\": 1, \"dup\": 2}",
};

// Texts the parser refuses, or takes only with an extension, or that are not UTF-8.
const std::vector<std::string> kOther = {
    "{", "[", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[1 2]", "{a:1}", "{'a':1}", "{\"a\":1]", "[1}",
    "[01]", "[1.]", "[.5]", "[1e]", "[1e+]", "[-]", "[--1]", "[+1]", "[1a]", "[1_]", "[0x1]", "[1.5.2]", "[1-2]",
    "[tru]", "[truex]", "[nul]", "[nulll]", "[False]", "[NaN]", "[Infinity]", "[undefined]",
    "{\"a\": NumberInt(7)}", "{\"a\": ObjectId(\"x\")}", "[1 /* c */]", "[1, // c\n 2]", "[/ 1]",
    "[\"\\x\"]", "[\"\\u12\"]", "[\"\\u12G4\"]", "[\"\\uDC00\"]", "[\"\\uD800\"]", "[\"\\uD800\\u0041\"]",
    "[\"\\uD800x\"]", "[\"tab\there\"]", "[\"line\nbreak\"]", "[\"open]", "[\"\\",
    "[\"\xC3\"]", "[\"\xC0\xAF\"]", "[\"\xE0\x80\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
    "[\"\xF8\x88\x80\x80\x80\"]", "[\"\x80\"]", "[\xC3\xA9]", "[\x01]", "[\v1]", "[\f1]",
    std::string(65, '[') + std::string(65, ']'),
};

TEST(JsonPlainScan, TakesOnlyWhatTheCheckTakesAndWhereItEnds)
{
    std::vector<std::string> texts = kPlain;
    texts.insert(texts.end(), kOther.begin(), kOther.end());
    for (const std::string& text : texts) {
        // Every cut-off too: an element that runs past the buffered block.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::string part = text.substr(0, cut);
            const std::size_t length = PlainJsonContainerLength(part);
            EXPECT_TRUE(length == 0 || length == CheckedLength(part)) << "[" << part << "]";
        }
    }
    for (const std::string& text : kPlain) {
        const std::string trimmed = text.substr(text.find_first_not_of(' '));
        EXPECT_NE(PlainJsonContainerLength(trimmed), 0u) << trimmed;
        EXPECT_EQ(PlainJsonContainerLength(trimmed), CheckedLength(trimmed)) << trimmed;
    }
    for (const std::string& text : kOther)
        EXPECT_EQ(PlainJsonContainerLength(text), 0u) << text;
}

// The scan either leaves a text to the parser or ends it where the parser's
// check ends it.
void ExpectSameOrLeft(const std::string& text)
{
    const std::size_t length = PlainJsonContainerLength(text);
    EXPECT_TRUE(length == 0 || length == CheckedLength(text)) << "[" << text << "]";
}

// Texts that are nearly JSON: pieces of the test files with bytes put in,
// taken out, doubled and cut, each from a bracket on. The bytes put in are
// the ones the grammar and UTF-8 turn on.
TEST(JsonPlainScan, MutatedTextsGiveTheChecksLength)
{
    namespace fs = std::filesystem;
    std::vector<std::string> pieces = kPlain;
    for (const char* folder : {"jsonparse", "jsonsource", "differential"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARNWICK_TEST_DATA) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t from = bytes.find_first_of("{[");
            if (from != std::string::npos)
                pieces.push_back(bytes.substr(from, 3000));
        }
    }
    const std::string palette = std::string("\"{}[],: \t\r\n\\/0123456789-+.eEtrufalsnNIOxX\x7F\x01") +
                                "\x80\xBF\xC2\xC3\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF" + std::string(1, '\0');
    std::mt19937 random(20261214);
    auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    std::size_t taken = 0, texts = 0;
    for (const std::string& piece : pieces) {
        for (int round = 0; round < 200; ++round) {
            std::string text = piece;
            for (std::size_t edits = 1 + below(4); edits > 0 && !text.empty(); --edits) {
                const std::size_t at = below(text.size());
                switch (below(5)) {
                case 0: text[at] = palette[below(palette.size())]; break;
                case 1: text.insert(at, 1, palette[below(palette.size())]); break;
                case 2: text.erase(at, 1 + below(8)); break;
                case 3: text.insert(at, text.substr(below(text.size()), 1 + below(80))); break;
                case 4: text.resize(at); break;
                }
            }
            for (std::size_t start = text.find_first_of("{["); start != std::string::npos;
                 start = text.find_first_of("{[", start + 1 + below(64))) {
                const std::string part = text.substr(start);
                ExpectSameOrLeft(part);
                taken += PlainJsonContainerLength(part) > 0;
                ++texts;
            }
        }
    }
    // The mutations leave enough plain JSON for the fast path to be met, not only its refusals.
    EXPECT_GT(taken, texts / 20) << taken << " of " << texts;
}

// Sixteen-byte steps meet a quote, an escape, a control character and a
// multi-byte character at every position of a step.
TEST(JsonPlainScan, StringStopsAtEveryPositionOfAStep)
{
    for (const char* stop : {"\\\"", "\\u00e9", "\xC3\xA9", "\xE2\x82\xAC", "\t", "\xC3", "\"", "\x7F"}) {
        for (std::size_t at = 0; at < 40; ++at) {
            const std::string text = "[\"" + std::string(at, 'a') + stop + std::string(40 - at, 'b') + "\", 1]";
            const std::size_t length = PlainJsonContainerLength(text);
            const std::size_t checked = CheckedLength(text);
            EXPECT_TRUE(length == 0 || length == checked) << text;
            EXPECT_EQ(length == 0, checked == 0) << text;
        }
    }
}

// Digits are taken eight at a time: a number ends at each kind of byte in
// every position of a step, and a number cut off by the end stays open.
TEST(JsonPlainScan, NumbersEndAtEveryPositionOfAWord)
{
    for (const std::string stop : {",", "]", " ", ".", ".5", "e", "e7", "E-1", "a", "_", "+", "-", "/", "\x80", "\x7F", ":"}) {
        for (std::size_t digits = 1; digits < 20; ++digits) {
            for (std::size_t pad = 0; pad < 8; ++pad) {
                for (const std::string sign : {"", "-"}) {
                    const std::string number = sign + "1" + std::string(digits - 1, static_cast<char>('0' + digits % 10));
                    const std::string text = "[" + std::string(pad, ' ') + number + stop + "]";
                    ExpectSameOrLeft(text);
                    ExpectSameOrLeft(text.substr(0, 1 + pad + number.size()));
                    ExpectSameOrLeft("[" + number + "." + number + stop + "]");
                }
            }
        }
    }
    EXPECT_EQ(PlainJsonContainerLength("[12345678901234567,1.25e+123456789]"), 35u);
}

} // namespace
} // namespace tarnwick
