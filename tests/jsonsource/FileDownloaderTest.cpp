#include "jsonsource/FileDownloader.h"
#include "platform/Exception.h"

#include "HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

class TRecordingMonitor : public TProgressMonitor {
public:
    std::vector<std::string> Events;
    TFileDownloader* StopOnProgress = nullptr;

    void SetTotal(std::int64_t total) override { Events.push_back("total " + std::to_string(total)); }
    void SetPosition(std::int64_t position) override {
        Positions.push_back(position);
        if (StopOnProgress)
            StopOnProgress->Stop();
    }
    void Finish(std::int64_t total) override { Events.push_back("finish " + std::to_string(total)); }
    void Reset() override { Events.push_back("reset"); }
    void SetStatusText(const std::string& text) override { Events.push_back(text); }
    void SetErrorText(const std::string& text) override { Events.push_back("error " + text); }
    std::vector<std::int64_t> Positions;
};

std::size_t FileCount(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(FileDownloader, SavesTheBodyOfPlainChunkedAndRedirectedResponses) {
    test::HttpTestServer server;
    test::TempDir dir;
    const std::string size = std::to_string(test::HttpTestServer::DataBody.size());
    struct Case {
        const char* path;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"/data.json", {"reset", "total " + size, "finish " + size, "Download Complete."}},
        {"/chunked.json", {"reset", "total 100", "finish " + size, "Download Complete."}},
        {"/redirect", {"reset", "total " + size, "finish " + size, "Download Complete."}},
    };
    for (const Case& c : cases) {
        const std::string target = dir.write("orders.json", "old content");
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetMonitor(&monitor);
        downloader.Download(server.Url(c.path), target);
        EXPECT_EQ(test::readFile(target), test::HttpTestServer::DataBody) << c.path;
        EXPECT_EQ(monitor.Events, c.events) << c.path;
        EXPECT_EQ(FileCount(dir.path()), 1u) << "no temporary file is left behind";
    }
    EXPECT_EQ(server.LastUserAgent(), "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0");
}

TEST(FileDownloader, PseudoProgressWhenTheLengthIsUnknown) {
    test::HttpTestServer server;
    test::TempDir dir;
    TRecordingMonitor monitor;
    TFileDownloader downloader;
    downloader.SetMonitor(&monitor);
    downloader.Download(server.Url("/chunked.json"), dir.file("a.json"));
    ASSERT_FALSE(monitor.Positions.empty());
    for (std::size_t i = 0; i < monitor.Positions.size(); ++i)
        EXPECT_TRUE(monitor.Positions[i] > 0 && monitor.Positions[i] <= 95 && monitor.Positions[i] % 5 == 0);
}

TEST(FileDownloader, FailuresLeaveTheTargetUntouched) {
    test::HttpTestServer server;
    test::TempDir dir;
    struct Case {
        std::string url;
        std::string message; // empty: any libcurl text
    };
    const Case cases[] = {
        {server.Url("/missing"), "HTTP/1.1 404 Not Found"},
        {server.Url("/loop"), "Too many redirects: " + server.Url("/loop")},
        {server.Url("/short"), ""},
        {"file:///etc/passwd", ""},
        {"http://127.0.0.1:1/none.json", ""},
    };
    for (const Case& c : cases) {
        const std::string target = dir.write("orders.json", "old content");
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetMonitor(&monitor);
        try {
            downloader.Download(c.url, target);
            ADD_FAILURE() << c.url << " did not fail";
        } catch (const Exception& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_FALSE(e.message().empty());
        }
        EXPECT_EQ(test::readFile(target), "old content") << c.url;
        EXPECT_EQ(monitor.Events.back(), "Download Failed.") << c.url;
        EXPECT_EQ(FileCount(dir.path()), 1u) << c.url;
    }
}

TEST(FileDownloader, StopIsAFailureAndKeepsNoPartialFile) {
    test::HttpTestServer server;
    test::TempDir dir;
    const std::string target = dir.file("big.json");
    TRecordingMonitor monitor;
    TFileDownloader downloader;
    monitor.StopOnProgress = &downloader;
    downloader.SetMonitor(&monitor);
    try {
        downloader.Download(server.Url("/big"), target);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Download Stopped.");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(monitor.Events.back(), "Download Stopped.");
    EXPECT_EQ(FileCount(dir.path()), 0u);
}

TEST(FileDownloader, RedirectsFromHttpsGoOnlyToHttps) {
    EXPECT_TRUE(IsRedirectAllowed("https://a.example/x", "https://b.example/y"));
    EXPECT_TRUE(IsRedirectAllowed("HTTPS://a.example/x", "Https://b.example/y"));
    EXPECT_TRUE(IsRedirectAllowed("http://a.example/x", "https://a.example/x"));
    EXPECT_TRUE(IsRedirectAllowed("http://a.example/x", "http://b.example/x"));
    EXPECT_FALSE(IsRedirectAllowed("https://a.example/x", "http://a.example/x"));
    EXPECT_FALSE(IsRedirectAllowed("https://a.example/x", "ftp://a.example/x"));
}

} // namespace
} // namespace tarnwick
