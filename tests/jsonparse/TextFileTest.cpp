#include "jsonsource/BlockTextReader.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/LineCounter.h"
#include "jsonsource/StringUtils.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

std::vector<std::string> AllLines(const std::string& path, const std::string& encoding = "")
{
    TBlockTextReader reader;
    reader.OpenFile(path);
    if (!encoding.empty())
        reader.SetEncoding(encoding);
    std::vector<std::string> lines;
    while (reader.HasMoreLines()) {
        EXPECT_TRUE(reader.ReadLine());
        lines.emplace_back(reader.CurrentLine());
        EXPECT_EQ(reader.CurrentLine().data()[lines.back().size()], '\0');   // lines are parsed where they lie
    }
    EXPECT_EQ(reader.LineNo(), static_cast<int>(lines.size()));
    EXPECT_FALSE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), "");
    return lines;
}

using Lines = std::vector<std::string>;

TEST(BlockTextReader, LineBreaksAndEncodings)
{
    test::TempDir dir;
    const std::string text = "{\"a\":\"\xC3\xA9\"}\r\n\r\nx\ry\n\xE4\xB8\xAD";
    const Lines expected = {"{\"a\":\"\xC3\xA9\"}", "", "x", "y", "\xE4\xB8\xAD"};
    const std::string utf16le = platform::utf8ToUtf16(text, false), utf16be = platform::utf8ToUtf16(text, true);
    struct Case { const char* name; std::string bytes; const char* encoding; };
    const Case cases[] = {
        {"utf8", text, "UTF-8"},
        {"utf8bom", "\xEF\xBB\xBF" + text, "UTF-8"},
        {"le", utf16le, "Unicode"},
        {"lebom", "\xFF\xFE" + utf16le, "Unicode"},
        {"be", utf16be, "Unicode Big Endian"},
        {"bebom", "\xFE\xFF" + utf16be, "Unicode Big Endian"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        EXPECT_EQ(AllLines(path), expected) << c.name;
        EXPECT_EQ(DetectEncodingName(path), c.encoding) << c.name;
        EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 4) << c.name;   // CR alone is no line feed
    }
    EXPECT_EQ(EncodingNameFromBOM(""), "Ansi");
    EXPECT_EQ(AllLines(dir.write("empty", "")), Lines{});
    EXPECT_EQ(AllLines(dir.write("lf", "\n")), Lines{""});
}

TEST(BlockTextReader, BadBytesFallBackLineByLine)
{
    test::TempDir dir;
    // Windows-1252 "café" on one line, UTF-8 on the others; the file ends in a lone 1252 byte.
    const std::string path = dir.write("mixed", "caf\xC3\xA9\ncaf\xE9\n\xE2\x82\xAC ok\n\x80");
    EXPECT_EQ(AllLines(path), (Lines{"caf\xC3\xA9", "caf\xC3\xA9", "\xE2\x82\xAC ok", "\xE2\x82\xAC"}));
}

// Lines longer than a block, a multi-byte character split by a block boundary,
// a CR LF split by a block boundary and a file that ends inside a character.
TEST(BlockTextReader, BlockBoundaries)
{
    test::TempDir dir;
    const std::size_t block = TBlockTextReader::BlockSize;
    std::string longLine(block * 2 + 5, 'x');
    std::string splitChar(block - 1, 'a');
    splitChar += "\xE4\xB8\xAD";   // crosses the first block's end
    std::string splitCrLf(block - 1, 'b');
    const std::string path = dir.write("big", longLine + "\n" + splitChar + "\n" + splitCrLf + "\r\nlast\xE4\xB8");
    TBlockTextReader reader;
    reader.OpenFile(path);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), longLine);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), splitChar);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), splitCrLf);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), "last\xC3\xA4\xC2\xB8");   // a truncated character is read as Windows-1252
    EXPECT_FALSE(reader.HasMoreLines());
    reader.Rewind();
    EXPECT_EQ(reader.LineNo(), 0);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine().size(), longLine.size());
}

TEST(BlockTextReader, MissingFileFails)
{
    TBlockTextReader reader;
    try {
        reader.OpenFile("/nonexistent/x.json");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Cannot open file \"/nonexistent/x.json\"");
    }
}

TEST(LineCounter, CountsLineFeedsAndALastLineWithoutOne)
{
    test::TempDir dir;
    struct Case { std::string bytes; int lines; };
    const Case cases[] = {{"a\nb\n", 2}, {"a\nb", 2}, {"a\n\n", 2}, {"", 0}, {"a\n\0", 1}, {"a", 1}};
    int i = 0;
    for (const Case& c : cases)
        EXPECT_EQ(TTxtFileLineCounter(dir.write("f" + std::to_string(i++), c.bytes)).CountLines(), c.lines) << c.bytes;
    EXPECT_EQ(TTxtFileLineCounter(dir.file("missing")).CountLines(), 0);
    // UTF-16 without a mark: its 0A 00 pairs count, its zero bytes name the encoding.
    const std::string le = dir.write("le", platform::utf8ToUtf16("ab\ncd\nef", false));
    EXPECT_EQ(DetectEncodingName(le), "Unicode");
    EXPECT_EQ(TTxtFileLineCounter(le).CountLines(), 3);
}

TEST(LineCounter, CacheSeesAChangedFile)
{
    test::TempDir dir;
    const std::string path = dir.write("f", "a\nb\n");
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 2);
    dir.write("f", "a\nb\nc\n");   // same second, different size
    EXPECT_EQ(TFileLineCountCache::GetLineCount(path), 3);
}

TEST(TextFile, WholeFileHeadAndTail)
{
    test::TempDir dir;
    const std::string path = dir.write("t", "\xEF\xBB\xBFone  \rtwo\r\nthr\xE9\n");
    EXPECT_EQ(ReadTextFile(path), "one  \r\ntwo\r\nthr\xC3\xA9\r\n");
    EXPECT_EQ(ReadFirstLine(path), "one  ");
    EXPECT_EQ(ReadFirstLines(path, 2), "one\r\ntwo\r\n");
    EXPECT_EQ(ReadLastLines(path, 2), "two\r\nthr\xC3\xA9\r\n");
    EXPECT_EQ(ReadLastLines(path, 5), "one  \rtwo\r\nthr\xC3\xA9\n");
    EXPECT_EQ(GetFileSize(path), 19);
    EXPECT_THROW(GetFileSize(dir.file("missing")), Exception);

    std::string many;
    for (int i = 1; i <= 150; ++i)
        many += std::to_string(i) + "\n";
    const std::string sample = GetFileSample(dir.write("many", many), 150);
    EXPECT_EQ(sample.substr(0, 6), "1\r\n2\r\n");
    EXPECT_NE(sample.find("80\r\n\r\n\r\n...\r\n\r\n\r\n131\r\n"), std::string::npos);
    EXPECT_EQ(sample.substr(sample.size() - 5), "150\r\n");
    const std::string oneLine = GetFileSample(dir.write("long", std::string(100005, 'z')), 1);
    EXPECT_EQ(oneLine, std::string(100000, 'z') + "\r\n\r\n...\r\n\r\n\r\n");
}

// The first CR or LF, or the end, wherever it lies in or past the wide steps.
TEST(TextFile, FindLineBreakAtEveryPosition)
{
    for (const char brk : {'\n', '\r'}) {
        for (std::size_t size : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 130u, 200u}) {
            for (std::size_t at = 0; at <= size; ++at) {
                std::string text(size, 'x');
                if (at < size)
                    text[at] = brk;
                if (at + 1 < size)
                    text[size - 1] = '\n';   // a later break must not be the one found
                EXPECT_EQ(FindLineBreak(text.data(), text.data() + size) - text.data(), static_cast<std::ptrdiff_t>(at))
                    << size << " " << at;
            }
        }
    }
}

// A character or a bad byte wherever it lies in or past the wide steps: a valid
// character is passed over, the first bad byte ends the valid prefix.
TEST(TextFile, ValidUtf8LengthAtEveryPosition)
{
    for (std::size_t size : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u, 200u}) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string bad(size, 'x');
            bad[at] = '\xFF';
            EXPECT_EQ(ValidUtf8Length(bad), at) << size << " " << at;
            if (at + 3 > size)
                continue;
            std::string good(size, 'x');
            good.replace(at, 2, "\xC3\xA9");
            EXPECT_EQ(ValidUtf8Length(good), size) << size << " " << at;
            good[size - 1] = '\xE4';   // a character cut off by the end
            EXPECT_EQ(ValidUtf8Length(good), size - 1) << size << " " << at;
        }
    }
}

TEST(StringUtils, Helpers)
{
    std::vector<std::string> pieces;
    SplitString(" a|b| ", "|", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(TextAfter("{}|data|x", "|"), "data|x");
    EXPECT_EQ(TextBefore("{}|data|x", "|"), "{}");
    EXPECT_EQ(TextBefore("abc", "|"), "");
    EXPECT_EQ(TextAfterLastChar("a.b.c", '.'), "c");
    EXPECT_EQ(TextAfterLastChar("abc", '.'), "abc");
    EXPECT_EQ(RemoveTrailingChar("a,", ','), "a");
    EXPECT_EQ(RemoveTrailingChar("a", ','), "a");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // Only the trailing extension goes.
    EXPECT_EQ(RemoveFileExt("my.jsonl.json"), "my.jsonl");
    EXPECT_EQ(RemoveFileExt("dir.d/noext"), "dir.d/noext");
    EXPECT_EQ(ExtractFileNameOnly("/tmp/x.y/orders.json"), "orders");
}

// The object reader of a one-object-per-line file counts the file's lines in
// its own pass; the count must be the line counter's.
TEST(LineCounter, ObjectReaderLeavesTheSameCount)
{
    test::TempDir dir;
    const std::string files[] = {"{\"a\":1}\n{\"a\":2}\n", "{\"a\":1}\r\n\r\n{\"a\":2}", "{\"a\":1}\r{\"a\":2}\r",
                                 "\xEF\xBB\xBF{\"a\":1}\n# note\n{\"a\":2}\n\n", "{\"a\":1}"};
    int i = 0;
    for (const std::string& bytes : files) {
        const std::string path = dir.write("lines" + std::to_string(i++) + ".json", bytes);
        const int expected = TTxtFileLineCounter(path).CountLines();
        TOneLineJsonObjectReader reader(path);
        EXPECT_EQ(reader.ObjectCount(), 2 - (i == 5)) << bytes;
        EXPECT_EQ(TFileLineCountCache::GetLineCount(path), expected) << bytes;
    }
}

} // namespace
} // namespace tarnwick
