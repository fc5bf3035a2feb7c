/*
 * Exercises TFileDownloader against the local HttpTestServer and checks that a download replaces
 * its target only on success. It also checks that no temporary file is left in the folder
 * afterwards. A recording monitor captures the status events and progress positions the downloader
 * reports, and it can call Stop from inside a progress callback to cut a transfer short. Further
 * cases cover gzip decoding, the byte limit and how it is read from config.ini, the mode given to
 * the saved file, and which scheme changes a redirect may make.
 */
#include "jsonsource/FileDownloader.h"
#include "platform/Exception.h"

#include "HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tarnwick {
namespace {

// Stores every text event in Events in call order but keeps progress positions apart in Positions,
// so the event lists the tests compare do not depend on how many progress updates a transfer
// produced.
class TRecordingMonitor : public TProgressMonitor {
public:
    std::vector<std::string> Events;
    // When set, every SetPosition call stops this downloader, so a transfer is stopped at its
    // first progress report.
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

// Counts every entry of the folder, hidden ones included; the tests use it to show that nothing
// but the target remains next to it.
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
    // The chunked response announces no length, so its total is 100, the scale of the pseudo
    // progress checked in the next test, while finish still reports the real byte count. The
    // redirect case sees only the final response's events, and the 302 body is not what gets
    // saved.
    const Case cases[] = {
        {"/data.json", {"reset", "total " + size, "finish " + size, "Download Complete."}},
        {"/chunked.json", {"reset", "total 100", "finish " + size, "Download Complete."}},
        {"/redirect", {"reset", "total " + size, "finish " + size, "Download Complete."}},
    };
    for (const Case& c : cases) {
        // Each case starts from an existing target holding old content, so the check shows that
        // the download overwrites a file rather than only creating one.
        const std::string target = dir.write("orders.json", "old content");
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetMonitor(&monitor);
        downloader.Download(server.Url(c.path), target);
        EXPECT_EQ(test::readFile(target), test::HttpTestServer::DataBody) << c.path;
        EXPECT_EQ(monitor.Events, c.events) << c.path;
        EXPECT_EQ(FileCount(dir.path()), 1u) << "no temporary file is left behind";
    }
    // The server records the User-Agent of the last request with leading blanks removed; the
    // downloader must send this fixed browser-like string.
    EXPECT_EQ(server.LastUserAgent(), "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0");
}

TEST(FileDownloader, PseudoProgressWhenTheLengthIsUnknown) {
    test::HttpTestServer server;
    test::TempDir dir;
    TRecordingMonitor monitor;
    TFileDownloader downloader;
    downloader.SetMonitor(&monitor);
    downloader.Download(server.Url("/chunked.json"), dir.file("a.json"));
    // With no Content-Length the positions are on a 0 to 100 scale, and each must be a positive
    // multiple of 5 no higher than 95.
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
    // An empty message accepts any error text, as for the truncated /short body, the file: scheme
    // and port 1 where nothing listens; then only a non-empty message is required.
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
        // Whatever the failure, the old content stays, the last monitor event is the failure text,
        // and the folder holds only the target.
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
    // The monitor stops the downloader at the first progress report of the 4 MiB /big transfer.
    monitor.StopOnProgress = &downloader;
    downloader.SetMonitor(&monitor);
    try {
        downloader.Download(server.Url("/big"), target);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Download Stopped.");
    }
    // The target did not exist before, and a stopped download leaves neither it nor a partial
    // file, so the folder ends empty.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(monitor.Events.back(), "Download Stopped.");
    EXPECT_EQ(FileCount(dir.path()), 0u);
}

TEST(FileDownloader, CompressedBodiesAreSavedDecoded) {
    test::HttpTestServer server;
    test::TempDir dir;
    TFileDownloader downloader;
    downloader.Download(server.Url("/gzip.json"), dir.file("a.json"));
    EXPECT_EQ(test::readFile(dir.file("a.json")), test::HttpTestServer::DataBody);
}

TEST(FileDownloader, TheSizeLimitCountsTheDecodedBytes) {
    test::HttpTestServer server;
    test::TempDir dir;
    const std::int64_t size = static_cast<std::int64_t>(test::HttpTestServer::DataBody.size());
    struct Case {
        const char* path;
        std::int64_t limit;
        std::string message; // empty: the download succeeds
    };
    // The limit counts decoded bytes, so the gzip body fails at size - 1 just like the plain one,
    // and /bomb, which decodes to 16 MiB of zeros, fails at 1 MiB. A limit of whole MiB is
    // reported in MB and any other limit in bytes.
    const Case cases[] = {
        {"/data.json", size, ""},
        {"/data.json", size - 1, "The download is larger than the limit of " + std::to_string(size - 1) + " bytes"},
        {"/gzip.json", size - 1, "The download is larger than the limit of " + std::to_string(size - 1) + " bytes"},
        {"/bomb", 1 << 20, "The download is larger than the limit of 1 MB"},
    };
    for (const Case& c : cases) {
        const std::string target = dir.write("orders.json", "old content");
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetMonitor(&monitor);
        downloader.SetMaxBytes(c.limit);
        if (c.message.empty()) {
            downloader.Download(server.Url(c.path), target);
            EXPECT_EQ(test::readFile(target), test::HttpTestServer::DataBody) << c.path;
            continue;
        }
        try {
            downloader.Download(server.Url(c.path), target);
            ADD_FAILURE() << c.path << " did not fail";
        } catch (const Exception& e) {
            // Each refusal names the setting and section that hold the limit, then the requested
            // URL.
            EXPECT_EQ(e.message(), c.message + " (MaxDownloadMB in section \"DBImport\" of config.ini): " +
                                       server.Url(c.path));
        }
        EXPECT_EQ(test::readFile(target), "old content") << c.path;
        EXPECT_EQ(monitor.Events.back(), "Download Failed.") << c.path;
        EXPECT_EQ(FileCount(dir.path()), 1u) << c.path;
    }
}

TEST(FileDownloader, TheLimitComesFromTheSettingsFile) {
    test::TempDir dir;
    // A missing file or an empty value gives the default of 4096 MiB; values are MiB shifted left
    // by 20 into bytes, and surrounding blanks are trimmed.
    EXPECT_EQ(ReadMaxDownloadBytes(dir.file("missing.ini")), std::int64_t{4096} << 20);
    const std::pair<const char*, std::int64_t> valid[] = {{"", std::int64_t{4096} << 20}, {"10", 10 << 20}, {" 1 ", 1 << 20}};
    for (const auto& [text, bytes] : valid) {
        const std::string ini = dir.write("config.ini", std::string("[DBImport]\r\nMaxDownloadMB=") + text + "\r\n");
        EXPECT_EQ(ReadMaxDownloadBytes(ini), bytes) << text;
    }
    // Zero, negatives, fractions and units are refused, as is 99999999999999, whose byte count of
    // about 1.05e20 exceeds the int64 maximum of about 9.22e18; the message quotes the raw text.
    for (const char* text : {"0", "-1", "1.5", "4 GB", "99999999999999"}) {
        const std::string ini = dir.write("config.ini", std::string("[DBImport]\r\nMaxDownloadMB=") + text + "\r\n");
        try {
            ReadMaxDownloadBytes(ini);
            ADD_FAILURE() << text << " was taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), std::string("Invalid MaxDownloadMB: ") + text);
        }
    }
}

// New files get 0666 less the umask, which is 0600 under 077 and 0644 under 022, while a replaced
// target keeps its own 0640. The previous umask is restored before the expectations run.
TEST(FileDownloader, TheFileGetsTheModeTheUmaskAllowsOrTheOneItReplaces) {
    test::HttpTestServer server;
    test::TempDir dir;
    auto modeOf = [](const std::string& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        // Only the permission and special bits are compared, not the file-type bits of st_mode.
        return info.st_mode & 07777;
    };
    const mode_t old = umask(077);
    TFileDownloader downloader;
    downloader.Download(server.Url("/data.json"), dir.file("private.json"));
    umask(022);
    downloader.Download(server.Url("/data.json"), dir.file("shared.json"));
    const std::string kept = dir.write("kept.json", "old content");
    chmod(kept.c_str(), 0640);
    downloader.Download(server.Url("/data.json"), kept);
    umask(old);
    EXPECT_EQ(modeOf(dir.file("private.json")), 0600u);
    EXPECT_EQ(modeOf(dir.file("shared.json")), 0644u);
    EXPECT_EQ(modeOf(kept), 0640u);
}

// Scheme comparison ignores case; an http source may redirect to either scheme, but an https
// source may redirect only to https.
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
