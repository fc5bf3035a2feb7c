// Whole documents whose record arrays are read one element at a time give the
// same columns, counts, rows, errors and GotoIndex positions as the parsed tree.
#include "platform/DataReader.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/JsonReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

struct ReadResult {
    std::vector<std::string> Names;
    int Total = 0;
    std::vector<std::string> Rows;   // values joined by "|", or "!" + the read error
    std::vector<std::string> AtIndex;   // the row GotoIndex lands on, for rows 1, 3 and the last
    bool operator==(const ReadResult&) const = default;
};

std::string RowText(TJsonReader& reader)
{
    std::string row;
    try {
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            row += reader.GetFieldValue(i) + "|";
    } catch (const TDataReadError& e) {
        row = "!" + e.message() + " " + e.RecordText;
    }
    return row;
}

ReadResult Read(const std::string& file, const std::string& dataItem, const std::string& recordOn, bool stream)
{
    TJsonNodeCache::Clear();
    TWholeJsonObjectReader::SetStreamLimits(stream ? 0 : std::numeric_limits<std::uint64_t>::max(), 64);
    TJsonReader reader;
    reader.SetFileName(file);
    reader.DataItem = dataItem;
    reader.Sublevel = 2;
    reader.RecordOn = recordOn;
    reader.Open();
    ReadResult result;
    for (int i = 0; i < reader.GetFieldCount(); ++i)
        result.Names.push_back(reader.GetFieldName(i));
    result.Total = reader.GetTotalRows();
    for (; reader.HasNext(); reader.Next())
        result.Rows.push_back(RowText(reader));
    for (const int row : {3, 1, static_cast<int>(result.Rows.size())}) {
        reader.GotoIndex(row);
        result.AtIndex.push_back(reader.HasNext() ? RowText(reader) : "<end>");
    }
    const bool streamed = TJsonNodeCache::GetObjectReader(file)->StreamedArray({}) != nullptr
                          || TJsonNodeCache::GetObjectReader(file)->StreamedArray({".data"}) != nullptr;
    EXPECT_EQ(streamed, stream) << file;
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize,
                                            TJsonSkeleton::kStreamAfterBytes);
    TJsonNodeCache::Clear();
    return result;
}

std::string Records(int count, bool withOddOnes)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += i % 3 ? "," : " ,\n  ";
        if (withOddOnes && i == 12) {
            text += "\"not an object\"";
            continue;
        }
        text += "{\"id\": " + std::to_string(i) + ", \"na\\u006De\": \"x]}[{\\\" " + std::to_string(i)
                + " /* not a comment */\", \"nested\": {\"a\": [1, {\"b\": " + std::to_string(i % 4)
                + "}], \"c\": null}, \"items\": [{\"sku\": \"s" + std::to_string(i) + "\"}, {\"sku\": \"t\"}]"
                + (i == 15 ? ", \"late\": true" : "") + (i == 20 ? ", \"shell\": NumberInt(7) " : "")
                + (i == 21 ? " /* inside ] } */" : "") + "} /* between */";
    }
    return text;
}

std::string WithoutCommentsBetween(std::string records)
{
    const std::string between = " /* between */";
    for (std::size_t at = records.find(between); at != std::string::npos; at = records.find(between, at))
        records.erase(at, between.size());
    return records;
}

TEST(StreamedArray, SameRowsAsTheParsedTree)
{
    test::TempDir dir;
    struct Case {
        const char* Name;
        std::string Text;
        const char* DataItem;
        const char* RecordOn;
    };
    const std::vector<Case> cases = {
        {"root.json", "[" + Records(40, true) + "]\n", "", ""},
        {"root_recordon.json", "[" + Records(40, false) + "]", "", "items"},
        {"under.json", "{\"meta\": {\"n\": [1, 2]}, \"data\": [" + Records(30, true) + "], \"tail\": \"\xC3\xA9\"}",
         "data", ""},
        {"whole_root.json", "{\"meta\": {\"n\": [1, 2]}, \"data\": [" + Records(30, false) + "]}", "{}", ""},
        {"index.json", "{\"data\": [" + Records(30, false) + "]}", "{}|data^20|items", ""},
        {"duplicate.json", "{\"data\": [{\"id\": 1}], \"data\": [" + Records(25, false) + "]}", "data", ""},
        {"bom.json", "\xEF\xBB\xBF[" + Records(20, false) + "]", "", ""},
        // Runs of plain elements with nothing between them, broken by odd ones.
        {"plain_runs.json", "[" + WithoutCommentsBetween(Records(40, true)) + "]", "", ""},
        // Elements across the reader's 1 MiB blocks, a comment inside an element.
        {"large.json", "[{\"id\": -1 /* inside */, \"na\\u006De\": \"q\"}," + Records(9000, false) + "]", "", ""},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file(c.Name);
        std::ofstream(file, std::ios::binary) << c.Text;
        const ReadResult tree = Read(file, c.DataItem, c.RecordOn, false);
        const ReadResult streamed = Read(file, c.DataItem, c.RecordOn, true);
        EXPECT_EQ(streamed, tree) << c.Name;
        EXPECT_FALSE(tree.Rows.empty()) << c.Name;
    }
}

// Escaped quotes read right wherever the reader's 1 MiB blocks end: the first
// element's length moves every byte of the others onto a block end once.
TEST(StreamedArray, EscapesAcrossTheReadersBlocks)
{
    test::TempDir dir;
    const std::string quotes(8, '"');
    std::string element = "{\"s\": \"";
    for (int i = 0; i < 8; ++i)
        element += "\\\"";
    element += "\"}";
    const std::size_t count = (1u << 20) / (element.size() + 1) + 20;
    for (std::size_t shift = 0; shift <= element.size(); ++shift) {
        std::string text = "[{\"p\": \"" + std::string(shift, '-') + "\"}";
        for (std::size_t i = 1; i < count; ++i)
            text += "," + element;
        text += "]";
        const std::string file = dir.file("escapes.json");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const ReadResult streamed = Read(file, "", "", true);
        ASSERT_EQ(streamed.Rows.size(), count) << shift;
        for (std::size_t i = 1; i < count; ++i)
            ASSERT_EQ(streamed.Rows[i], "|" + quotes + "|") << "shift " << shift << ", row " << i;
    }
}

// Files the skeleton cannot take are read whole, with that reader's recovery and messages.
TEST(StreamedArray, OtherFilesAreReadWhole)
{
    test::TempDir dir;
    const std::vector<std::pair<const char*, std::string>> files = {
        {"latin1.json", "[" + Records(20, false) + ", {\"id\": \"caf\xE9\"}]"},
        {"wrapped.json", "data([" + Records(20, false) + "])"},
    };
    for (const auto& [name, text] : files) {
        const std::string file = dir.file(name);
        std::ofstream(file, std::ios::binary) << text;
        TJsonNodeCache::Clear();
        TWholeJsonObjectReader::SetStreamLimits(0, 64);
        TJsonReader reader;
        reader.SetFileName(file);
        reader.Open();
        EXPECT_GE(reader.GetTotalRows(), 20) << name;
        EXPECT_EQ(TJsonNodeCache::GetObjectReader(file)->StreamedArray({}), nullptr) << name;
    }
    // A broken element fails the file when it is opened, however far down it is.
    for (const char* element : {"{\"id\": ]", "{\"id\": \"\\x\"}", "{\"id\": tru}", "{\"id\": 1 /* open }"}) {
        const std::string broken = dir.file("broken.json");
        std::ofstream(broken, std::ios::binary) << "[" + Records(20, false) + ", " + element + ", {\"id\": 2}]";
        TJsonNodeCache::Clear();
        TJsonReader reader;
        reader.SetFileName(broken);
        EXPECT_THROW(reader.Open(), Exception) << element;
    }
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
    TJsonNodeCache::Clear();
}

// A data item whose records hold a streamed array needs the whole tree: it is
// parsed once per version of the file, and only the latest such tree is kept.
TEST(StreamedArray, TheWholeTreeIsParsedOncePerFileVersionAndOnlyTheLatestIsKept)
{
    test::TempDir dir;
    const std::string a = dir.file("a.json");
    const std::string b = dir.file("b.json");
    std::ofstream(a, std::ios::binary) << "{\"meta\": 1, \"data\": [" << Records(30, false) << "]}";
    std::ofstream(b, std::ios::binary) << "{\"meta\": 2, \"data\": [" << Records(30, false) << "]}";
    TJsonNodeCache::Clear();
    TWholeJsonObjectReader::SetStreamLimits(0, 64);
    auto first = TJsonNodeCache::GetWholeDocument(TJsonNodeCache::GetObjectReader(a));
    EXPECT_EQ(TJsonNodeCache::GetWholeDocument(TJsonNodeCache::GetObjectReader(a)), first);
    std::weak_ptr<const TJsonDocument> kept = first;
    first.reset();
    auto other = TJsonNodeCache::GetWholeDocument(TJsonNodeCache::GetObjectReader(b));
    EXPECT_TRUE(kept.expired());
    std::ofstream(b, std::ios::binary) << "{\"meta\": 22, \"data\": [" << Records(31, false) << "]}";
    auto rewritten = TJsonNodeCache::GetWholeDocument(TJsonNodeCache::GetObjectReader(b));
    EXPECT_NE(rewritten, other);
    EXPECT_EQ(rewritten->Root().Member("meta").ToJson(), "22");
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
    TJsonNodeCache::Clear();
}

// A broken element of a large array fails the skeleton where it is streamed, and
// the file then reads as the whole-file reader reads it: first (kept), in the
// middle, last, and across the end of the skeleton's second 1 MiB read block.
TEST(StreamedArray, ABrokenElementFailsTheFileWhereverItLies)
{
    test::TempDir dir;
    const std::string element = "{\"id\": 12345, \"name\": \"S\xC3\xA3o \\u00e9 x\", \"ok\": true, \"n\": null}";
    const std::string separator = ",\r\n";
    const std::size_t step = element.size() + separator.size();
    const std::size_t count = (3u << 20) / step;
    // The broken element starts 5 bytes before the 2 MiB mark: the element before it is padded to put it there.
    const std::size_t across = ((2u << 20) - 6) / step;
    const std::size_t padding = (2u << 20) - 5 - (1 + across * step);
    const std::vector<std::string> broken = {"{\"id\": 1,}", "{\"id\": tru}", "{\"id\": \"\\x\"}",
                                             "{\"id\": \"\xC3(\"}", "{\"id\": 01}"};
    for (const std::size_t at : {std::size_t{0}, count / 2, across, count - 1}) {
        for (const std::string& bad : broken) {
            SCOPED_TRACE("element " + std::to_string(at) + ": " + bad);
            std::string text = "[";
            for (std::size_t i = 0; i < count; ++i) {
                text += i ? separator : "";
                if (i == at)
                    text += bad;
                else if (i + 1 == at && at == across)
                    text += "{\"pad\": \"" + std::string(element.size() - 11 + padding, 'p') + "\"}";
                else
                    text += element;
            }
            if (at == across) {
                ASSERT_EQ(text.substr((2u << 20) - 5, bad.size()), bad);
            }
            const std::string file = dir.file("broken.json");
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text << "]";
            if (at != 0) {   // a kept element is judged by the skeleton's own walk
                TJsonSkeleton skeleton;
                EXPECT_FALSE(skeleton.Build(file));
            }
            std::string messages[2];
            for (const bool stream : {false, true}) {
                TJsonNodeCache::Clear();
                TWholeJsonObjectReader::SetStreamLimits(stream ? 0 : std::numeric_limits<std::uint64_t>::max(),
                                                        TJsonSkeleton::kStreamAfterBytes);
                TJsonReader reader;
                reader.SetFileName(file);
                try {
                    reader.Open();
                    messages[stream] = "total " + std::to_string(reader.GetTotalRows());
                } catch (const Exception& e) {
                    messages[stream] = e.message();
                }
            }
            EXPECT_EQ(messages[1], messages[0]);
        }
    }
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
    TJsonNodeCache::Clear();
}

// Kept elements stay in the skeleton as written, whether taken whole or walked
// (a comment, a bare word, a child longer than the stream limit); an array inside one is
// streamed once it grows past the limit, not taken whole with its element.
TEST(StreamedArray, KeptElementsStayAsWritten)
{
    test::TempDir dir;
    const std::string inner = "[" + Records(40, false) + "]";
    std::string kept;
    for (const std::string& element :
         {std::string("{\"a\": 1}"), std::string("{\"a\" /* c */ : 2}"), std::string("{\"a\": NumberInt(3)}"),
          std::string("[1, [2, {\"b\": \"\\u00e9\xC3\xA9\"}]]"), std::string("{\"rows\": ") + inner + "}"})
        kept += (kept.empty() ? "" : " ,\n ") + element;
    const std::string text = "{\"data\": [" + kept + "], \"tail\": [" + kept + "]}";
    const std::string file = dir.write("kept.json", text);
    TJsonSkeleton skeleton;
    ASSERT_TRUE(skeleton.Build(file, inner.size() / 2));
    const std::size_t streamedFrom = text.find("{\"rows\"");   // a streamed array keeps its leading elements only
    EXPECT_EQ(skeleton.Text().substr(0, streamedFrom), text.substr(0, streamedFrom));
    ASSERT_EQ(skeleton.Arrays().size(), 2u);
    EXPECT_EQ(skeleton.Arrays()[0].Path, (TJsonPath{".data", "#4", ".rows"}));
    EXPECT_EQ(skeleton.Arrays()[1].Path, (TJsonPath{".tail", "#4", ".rows"}));
    ASSERT_TRUE(skeleton.Build(file, text.size()));
    EXPECT_EQ(skeleton.Text(), text);
    EXPECT_TRUE(skeleton.Arrays().empty());
}

// The skeleton keeps the leading records only: what stays in memory does not grow with the file.
TEST(StreamedArray, SkeletonStaysSmall)
{
    test::TempDir dir;
    const std::string file = dir.file("big.json");
    std::ofstream(file, std::ios::binary) << "{\"data\": [" << Records(20000, false) << "]}";
    TJsonSkeleton skeleton;
    ASSERT_TRUE(skeleton.Build(file, 4096));
    ASSERT_EQ(skeleton.Arrays().size(), 1u);
    EXPECT_EQ(skeleton.Arrays()[0].Count, 20000u);
    EXPECT_EQ(skeleton.Arrays()[0].Path, TJsonPath{".data"});
    EXPECT_LT(skeleton.Text().size(), 8192u);
}

} // namespace
} // namespace tarnwick
