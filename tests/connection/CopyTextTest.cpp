// The COPY text form: every value, NULL and the text "\N" included, comes back
// from a row exactly as it went in.
#include "connection/CopyLoader.h"

#include <gtest/gtest.h>

#include <random>

namespace tarnwick::test {
namespace {

using Row = std::vector<std::optional<std::string>>;

std::string RowText(const Row& row)
{
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            text.push_back('\t');
        if (row[i])
            AppendCopyText(text, *row[i]);
        else
            text += "\\N";
    }
    return text;
}

TEST(CopyText, RowsSplitBackIntoTheValuesThatMadeThem)
{
    const std::vector<std::pair<Row, std::string>> cases = {
        {{"plain", "", std::nullopt}, "plain\t\t\\N"},
        {{"\\N", "a\\b"}, "\\\\N\ta\\\\b"},
        {{"tab\there", "line\nbreak\r\n", "\\"}, "tab\\there\tline\\nbreak\\r\\n\t\\\\"},
        {{std::string("nul\0byte", 8), "é ünicode"}, std::string("nul\0byte", 8) + "\té ünicode"},
        {{std::nullopt}, "\\N"},
        {{""}, ""},
        // Escapes on both sides of eight-byte boundaries, and control characters
        // that need no escape beside bytes of multi-byte characters.
        {{"0123456\t89abcdef\\ghijklmnopqrstu\r\nxyz\n", "\x01\x1f caf\xc3\xa9 \x7f" "0123456789"},
         "0123456\\t89abcdef\\\\ghijklmnopqrstu\\r\\nxyz\\n\t\x01\x1f caf\xc3\xa9 \x7f" "0123456789"},
    };
    for (const auto& [row, text] : cases) {
        EXPECT_EQ(RowText(row), text);
        EXPECT_EQ(SplitCopyRow(text), row) << text;
    }
}

// The escapes are found a word at a time, the last bytes of a text padded:
// every text, of every length around the word size, with escapes and bytes
// next to them anywhere, comes out as escaping it byte by byte gives.
TEST(CopyText, EscapesAsAByteByByteScan)
{
    const auto byteByByte = [](std::string_view value) {
        std::string out;
        for (const char c : value) {
            if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
                out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            else
                out += c;
        }
        return out;
    };
    const std::string alphabet("ab \\\t\n\r\0\x01\x1f\x20\x5b\x5c\x5d\x7f\x80\xa0\xdc\xff", 19);
    std::mt19937 random(20261213);
    for (int n = 0; n < 20000; ++n) {
        std::string value(random() % 40, 'x');
        for (char& c : value) {
            if (random() % 3 == 0)
                c = alphabet[random() % alphabet.size()];
        }
        std::string out = "kept";
        AppendCopyText(out, value);
        ASSERT_EQ(out, "kept" + byteByByte(value)) << testing::PrintToString(value);
    }
}

} // namespace
} // namespace tarnwick::test
