// Input files that a nightly run may meet, read through the JSON reader in a
// child process: each must end in a clear error or in exactly the rows that
// are there, within bounded memory, and never in a crash.
#include "ChildRun.h"

#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonReader.h"
#include "platform/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <unistd.h>

namespace tarnwick::test {
namespace {

// Reads every row and value of the file as a stream of records; prints
// "error: <message>" when the file cannot be opened, else one "bad: <message>"
// line per unreadable record and "rows=<good> bad=<bad>".
int ReadThrough(const std::string& path)
{
    TJsonReader reader;
    try {
        reader.SetFileName(path);
        reader.Open();
    } catch (const Exception& e) {
        std::printf("error: %.300s\n", e.message().c_str());
        return 0;
    }
    int rows = 0, bad = 0;
    for (; reader.HasNext(); reader.Next()) {
        try {
            for (int i = 0; i < reader.GetFieldCount(); ++i)
                reader.FilteredValue(i);
            ++rows;
        } catch (const TDataReadError& e) {
            std::printf("bad: %.300s\n", e.message().c_str());
            ++bad;
        }
    }
    std::printf("rows=%d bad=%d\n", rows, bad);
    return 0;
}

std::string LastLine(const std::string& output)
{
    std::string text = output;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const auto at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

std::string FirstLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

// A file of `size` bytes that starts with `head` and holds NUL bytes after it,
// made sparse so that it takes no disk space.
void WriteSparse(const std::string& path, const std::string& head, off_t size)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

struct HugeCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    // Expected first line of the child's report (a prefix) and its last line.
    std::string first;
    std::string last;
    long maxRssMb;
    // Texts the report must hold besides (the file's name, a limit).
    std::vector<std::string> mentions = {};
};

void RunCases(const std::vector<HugeCase>& cases)
{
    TempDir dir;
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        c.make(path);
        const ChildOutcome outcome = RunInChild([&] {
            const int code = ReadThrough(path);
            TJsonNodeCache::Clear();
            return code;
        });
        std::filesystem::remove(path);   // a 2 GB file stays no longer than its case
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output.substr(0, 2000);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output.substr(0, 2000);
        EXPECT_EQ(FirstLine(outcome.output).rfind(c.first, 0), 0u) << outcome.output.substr(0, 2000);
        if (!c.last.empty()) {
            EXPECT_EQ(LastLine(outcome.output), c.last);
        }
        for (const std::string& text : c.mentions) {
            EXPECT_NE(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output.substr(0, 2000);
        }
        EXPECT_LT(outcome.peakRssMb, c.maxRssMb);
    }
}

TEST(InputFaults, HugeAndOddFilesEndInAClearErrorWithinBoundedMemory)
{
    const std::string deep(100000, '[');
    RunCases({
        {"bom-only.json", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF"; },
         "error: The file is empty: ", "", 200},
        {"bom-only-utf16.json", [](const std::string& p) { std::ofstream(p, std::ios::binary) << "\xFF\xFE"; },
         "error: The file is empty: ", "", 200},
        {"deep.json", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << deep << std::string(100000, ']'); },
         "error: ", "", 200},
        {"deep-line.jsonl",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "{\"a\": 1}\n{\"a\": " << deep << "}\n{\"a\": 3}\n{\"a\": 4}\n";
         },
         "bad: ", "rows=3 bad=1", 200},
        // A member name is no column name of 10 MB: refused, naming the file and the limit.
        {"long-name.json",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << "[{\"" << std::string(10 << 20, 'n') << "\": 1}]"; },
         "error: A column name of", "", 400, {"long-name.json", "1024 bytes"}},
    });
}

// Neither the layout detection nor the whole-document reader may gather the
// line: the error names the file and the limits instead.
TEST(InputFaults, TwoGigabyteLineEndsInAClearErrorWithinBoundedMemory)
{
    RunCases({
        {"long-line.json", [](const std::string& p) { WriteSparse(p, "[{\"a\": \"", off_t(2) << 30); },
         "error: File \"", "", 1024, {"/long-line.json\"", "larger than 1024 MiB", "longer than 256 MiB"}},
    });
}

TEST(InputFaults, SourceFileDisappearsBetweenPreparingAndReading)
{
    TempDir dir;
    const std::string path = dir.write("gone.json", "[{\"a\": 1}, {\"a\": 2}]");
    TJsonReader reader;
    reader.SetFileName(path);
    std::filesystem::remove(path);
    try {
        reader.Open();
        FAIL() << "opened a file that is gone";
    } catch (const Exception& e) {
        EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
    }
    TJsonNodeCache::Clear();
}

} // namespace
} // namespace tarnwick::test
