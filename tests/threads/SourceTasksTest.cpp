// The source side's work on worker threads: a download, a folder scan, a line
// count, and two previews at once through the node cache while both log.
#include "RecordingObserver.h"

#include "HttpTestServer.h"
#include "jsonsource/FileDownloader.h"
#include "jsonsource/FolderScanner.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/Preview.h"
#include "jsonsource/SourceTasks.h"
#include "log/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tarnwick::test {
namespace {

// The trailing slash lets paths of sample files be appended directly.
const std::string Data = std::string(TARNWICK_TEST_DATA) + "/jsonsource/";

TEST(SourceTasks, DownloadOnAWorkerSavesTheBodyAndReportsTheBytes)
{
    HttpTestServer server;
    TempDir dir;
    TRecordingObserver observer;
    const std::string target = dir.file("orders.json");
    // The shift turns the megabyte limit into bytes; for example, 1 << 20 is 1048576.
    observer.RunOnWorker(DownloadTask(server.Url("/data.json"), target, DefaultMaxDownloadMB << 20));
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "finished 0"}));
    EXPECT_EQ(readFile(target), HttpTestServer::DataBody);
    ASSERT_FALSE(observer.Positions.empty());
    // The last progress report carries the full byte count of the body.
    EXPECT_EQ(observer.Positions.back(), static_cast<std::int64_t>(HttpTestServer::DataBody.size()));
}

TEST(SourceTasks, StopRequestEndsTheDownloadAndLeavesNoFile)
{
    HttpTestServer server;
    TempDir dir;
    TRecordingObserver observer;
    TTaskRunner runner(observer);
    // Asked on the first progress report, while the 4 MiB body still arrives.
    observer.OnProgress = [&runner] { runner.RequestStop(); };
    const std::string target = dir.file("big.json");
    runner.Start(DownloadTask(server.Url("/big"), target, DefaultMaxDownloadMB << 20));
    runner.Wait();
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "failed: Download Stopped."}));
    // A stopped download reports the failure through the observer and removes the partly written
    // file.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(SourceTasks, FolderScanAndLineCountOnAWorker)
{
    TempDir dir;
    dir.write("a.json", "{\"id\":1}\n");
    dir.write("b.json", "{\"id\":2}\n");
    dir.write("notes.txt", "not taken\n");
    TFolderScanner scanner;
    // The folder is given with a trailing slash and the filter as a wildcard, which notes.txt must
    // not match.
    scanner.Folder = dir.path() + "/";
    scanner.Filter = "*.json";
    TRecordingObserver scan;
    scan.RunOnWorker(FolderScanTask(scanner));
    EXPECT_EQ(scan.Events, (std::vector<std::string>{"started", "finished 0"}));
    std::vector<std::string> files = scanner.Files;
    // The list is sorted first because the test does not rely on the scan order.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{dir.file("a.json"), dir.file("b.json")}));
    // A single progress report carries the number of files found.
    EXPECT_EQ(scan.Positions, std::vector<std::int64_t>{2});

    // Three records, the last one without a final newline, must still count as three lines.
    const std::string lines = dir.write("lines.json", "{\"id\":1}\n{\"id\":2}\n{\"id\":3}");
    TRecordingObserver count;
    count.RunOnWorker(LineCountTask(lines));
    EXPECT_EQ(count.Events, (std::vector<std::string>{"started", "finished 0"}));
    EXPECT_EQ(count.Positions, std::vector<std::int64_t>{3});
}

// A preview of a file, as a task: its CSV becomes the message.
TTaskRunner::TTask PreviewTask(std::vector<std::string> args, int rounds)
{
    // The arguments are moved into the task. Every round reruns the preview from scratch, logs one
    // line and sends its CSV. A nonzero result becomes an Exception carrying the error stream,
    // which the observer records as failed.
    return [args = std::move(args), rounds](TTaskContext& context) {
        for (int i = 0; i < rounds; ++i) {
            std::ostringstream out, err;
            if (RunPreview(args, out, err) != 0)
                throw Exception(err.str());
            TLog::Global().Info("previewed " + args.front());
            context.Message(out.str());
        }
        return 0;
    };
}

TEST(SourceTasks, TwoPreviewsOfDifferentFilesAtOnceWhileLogging)
{
    const std::vector<std::string> tweets = {"preview=" + Data + "twitter/twitter_3.json", "dataitem={}|statuses",
                                             "sublevel=2", "rows=5"};
    const std::vector<std::string> cities = {"preview=" + Data + "cities/fr.utf8.json"};
    // What each gives alone.
    TRecordingObserver tweetsAlone, citiesAlone;
    // Run on the calling thread first, these give the reference CSV. On failure, the last event,
    // the failed message, is printed.
    tweetsAlone.RunHere(PreviewTask(tweets, 1));
    citiesAlone.RunHere(PreviewTask(cities, 1));
    ASSERT_EQ(tweetsAlone.Messages.size(), 1u) << tweetsAlone.Events.back();
    ASSERT_EQ(citiesAlone.Messages.size(), 1u) << citiesAlone.Events.back();

    // The memory appender gathers the lines that both workers log at once.
    TMemoryLogAppender log;
    TLog::Global().AddAppender(&log);
    constexpr int rounds = 10;
    TRecordingObserver tweetsObserver, citiesObserver;
    {
        // The runners live in this block, so both are gone before the appender is removed.
        TTaskRunner first(tweetsObserver), second(citiesObserver);
        first.Start(PreviewTask(tweets, rounds));
        second.Start(PreviewTask(cities, rounds));
        // The cache is cleared meanwhile, as a window's refresh does.
        TJsonNodeCache::Clear();
        first.Wait();
        second.Wait();
    }
    TLog::Global().RemoveAppender(&log);
    // The cache is cleared again so later tests start with no cached nodes.
    TJsonNodeCache::Clear();

    EXPECT_EQ(tweetsObserver.Events, (std::vector<std::string>{"started", "finished 0"}));
    EXPECT_EQ(citiesObserver.Events, (std::vector<std::string>{"started", "finished 0"}));
    // Each round must give exactly the result it gave alone, whether or not the cache was cleared
    // under it.
    EXPECT_EQ(tweetsObserver.Messages, std::vector<std::string>(rounds, tweetsAlone.Messages.front()));
    EXPECT_EQ(citiesObserver.Messages, std::vector<std::string>(rounds, citiesAlone.Messages.front()));
    const std::string text = log.GetText();
    // Each of the 2 × 10 rounds logs one line, so the text holds at least 20 line ends.
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2 * rounds);
}

} // namespace
} // namespace tarnwick::test
