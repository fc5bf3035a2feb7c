#pragma once
// Downloads one URL into a file over HTTP(S). The file appears only when the
// whole body of a successful response has arrived: an error status, a refused
// redirect or a stop leaves the target untouched.
#include "platform/ProgressMonitor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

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

private:
    friend class TDownloadTransfer;
    TProgressMonitor* Monitor = nullptr;
    std::atomic<bool> Stopped{false};
};

// Whether a redirect from one URL to the next may be followed: never from
// https to anything but https.
bool IsRedirectAllowed(const std::string& from, const std::string& to);

} // namespace tarnwick
