// A line or a record past its size limit is refused with a message that names
// the file, the place and the limit, instead of being gathered whole.
#include "jsonsource/BlockTextReader.h"
#include "jsonsource/JsonArrayStream.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(SizeLimits, ALineLongerThanTheLimitIsRefusedWithItsNumber)
{
    test::TempDir dir;
    const std::string path = dir.write("lines.jsonl", "{\"a\": 1}\r\n{\"a\": \"0123456789\"}\n{\"a\": 3}");
    TBlockTextReader reader;
    reader.OpenFile(path);
    reader.SetMaxLineBytes(12);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.CurrentLine(), "{\"a\": 1}");
    try {
        reader.ReadLine();
        FAIL() << "a line of 19 bytes passed a limit of 12";
    } catch (const TLineTooLongError& e) {
        EXPECT_EQ(e.message(), "Line 2 of file \"" + path + "\" is longer than 12 bytes");
    }
}

TEST(SizeLimits, AnArrayElementLongerThanARecordFailsTheSkeleton)
{
    // Twelve elements: the first ten are kept in the skeleton, the rest streamed.
    auto elements = [](std::size_t longOne) {
        std::string text = "[";
        for (std::size_t i = 0; i < 12; ++i) {
            text += i ? ", " : "";
            text += i == longOne ? "{\"a\": \"" + std::string(40, 'x') + "\"}" : "{\"a\": " + std::to_string(i) + "}";
        }
        return text + "]";
    };
    struct Case {
        const char* name;
        std::size_t longOne;   // 12: none
        std::size_t streamAfter;
        std::string problem;
    };
    // A kept element no longer than the stream limit is taken whole, a longer one walked.
    const Case cases[] = {
        {"none", 12, 16, ""},
        {"kept", 1, 16, "The JSON value at offset 11 of file"},
        {"kept whole", 1, 1024, "The JSON value at offset 11 of file"},
        {"streamed", 11, 16, "The JSON value at offset 112 of file"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".json", elements(c.longOne));
        TJsonSkeleton skeleton;
        EXPECT_EQ(skeleton.Build(path, c.streamAfter, 32), c.problem.empty());
        if (c.problem.empty()) {
            ASSERT_EQ(skeleton.Arrays().size(), 1u);
            EXPECT_EQ(skeleton.Arrays()[0].Count, 12u);
        } else {
            EXPECT_EQ(skeleton.Problem(), c.problem + " \"" + path + "\" is longer than 32 bytes");
            EXPECT_TRUE(skeleton.Text().empty());
        }
    }
}

} // namespace
} // namespace tarnwick
