// A download that the server has stalled ends when the run on its thread is
// asked to stop from another thread, and the target file stays untouched.
#include "StopFixtures.h"

#include "HttpTestServer.h"
#include "jsonsource/FileDownloader.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace tarnwick::test {
namespace {

// Counts as started once any position is reported. Received is atomic because the worker thread
// sets it while the test thread polls it.
class TReceivedMonitor : public TProgressMonitor {
public:
    std::atomic<bool> Received{false};
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override { Received = true; }
    void Finish(std::int64_t) override {}
    void Reset() override {}
    void SetStatusText(const std::string&) override {}
    void SetErrorText(const std::string&) override {}
};

TEST(StopDownload, AStopRequestEndsAStalledDownload)
{
    HttpTestServer server;
    TempDir dir;
    const std::string target = dir.file("data.json");
    TReceivedMonitor monitor;
    TStopRequest stop;
    std::string failure;
    {
        Worker worker([&] {
            const TStopScope scope(stop);
            TFileDownloader downloader;
            downloader.SetMonitor(&monitor);
            try {
                downloader.Download(server.Url("/stall"), target);
            } catch (const Exception& e) {
                failure = e.message();
            }
        });
        // Waiting for the first progress report makes the stop arrive while the download is
        // stalled mid-transfer, not before it connects. WaitUntil gives false if the worker ended
        // first.
        EXPECT_TRUE(WaitUntil(worker, [&] { return monitor.Received.load(); }));
        stop.Request();
        EXPECT_TRUE(worker.EndsWithin());
    }
    // The stop surfaces as an Exception with exactly this message.
    EXPECT_EQ(failure, "Download Stopped.");
    // The target file was never created, so no partial download is left behind.
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace tarnwick::test
