#pragma once
// Downloads one URL into a file over HTTP(S). The file appears only when the
// whole body of a successful response has arrived: an error status, a refused
// redirect, a body past the size limit or a stop leaves the target untouched.
// Bodies may come gzip or deflate compressed; the limit counts the decoded
// bytes, the ones written to the file.
#include "platform/ProgressMonitor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// The download limit when the settings file names none: 4 GiB.
constexpr std::int64_t DefaultMaxDownloadMB = 4096;

class TFileDownloader {
public:
    // The monitor is not owned; none means no progress is shown.
    void SetMonitor(TProgressMonitor* monitor) { Monitor = monitor; }
    // Called after every received piece, so a window can process its pending
    // messages (and a stop request can arrive).
    std::function<void()> ProcessMessages;

    // GET url into path (replacing it). Throws tarnwick::Exception with the
    // reason on any failure, including "Download Stopped." after Stop.
    void Download(const std::string& url, const std::string& path);
    // Ends a running transfer; safe from another thread.
    void Stop() { Stopped = true; }
    // The largest body written, in bytes; a larger one fails the download.
    void SetMaxBytes(std::int64_t bytes) { MaxBytes = bytes; }

private:
    friend class TDownloadTransfer;
    TProgressMonitor* Monitor = nullptr;
    std::int64_t MaxBytes = DefaultMaxDownloadMB << 20;
    std::atomic<bool> Stopped{false};
};

// Key "MaxDownloadMB" of section "DBImport" in the settings file, in bytes (a
// megabyte being 1048576 bytes); the default when the file or the key is
// missing. Anything but a positive whole number fails with
// "Invalid MaxDownloadMB: <text>".
std::int64_t ReadMaxDownloadBytes(const std::string& iniFileName);

// Whether a redirect from one URL to the next may be followed: never from
// https to anything but https.
bool IsRedirectAllowed(const std::string& from, const std::string& to);

} // namespace tarnwick
