/*
 * Fetches one URL into a file with libcurl and follows redirects itself. Download sets up one easy
 * handle whose header, write and progress callbacks all reach a TDownloadTransfer. The write
 * callback stores only 2xx bodies into a TTempFile and enforces MaxBytes, and the shared Stopped
 * flag lets Stop end the transfer from another thread. Each loop pass makes one request, then
 * breaks on 2xx, follows an allowed 3xx Location, or throws. The temporary file replaces the
 * target only after the loop, and its destructor unlinks it on any throw.
 */
#include "jsonsource/FileDownloader.h"

#include "jsonsource/StringUtils.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

const char* const UserAgent = "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";
const int MaxRedirects = 20;
const std::int64_t kMegabyte = 1024 * 1024;

// The function-local static runs curl_global_init once, even when several threads call. Its result
// is kept, so after a failed initialisation every later call throws and none retries.
void InitCurlOnce() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!done)
        throw Exception("The HTTP client cannot be initialised");
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// A file beside the target that becomes the target only on Commit; otherwise
// it is removed, so an unfinished download never takes the target's place.
class TTempFile {
public:
    // mkstemp fills in the X characters and creates the file exclusively, so two downloads to one
    // target get separate temporary files. The files sit in the target's directory, so the later
    // rename stays within one file system.
    explicit TTempFile(const std::string& target) : Target(target) {
        std::string pattern = target + ".XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw Exception("Cannot create file " + target + ": " + std::strerror(errno));
        // mkstemp creates 0600: give the mode of the file replaced, else the one the umask allows.
        fchmod(fd, platform::replacementFileMode(target));
        Path = pattern;
        File = fdopen(fd, "wb");
    }
    // Runs while any exception thrown by Download unwinds, so a partial file is closed and
    // unlinked; after Commit, File is null and the unlink is skipped.
    ~TTempFile() {
        if (File)
            std::fclose(File);
        if (!Committed)
            unlink(Path.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool Write(const char* data, std::size_t size) { return std::fwrite(data, 1, size, File) == size; }

    // Closes first, so buffered bytes reach the file and a failed flush is reported, then renames
    // over the target in one step. errno then describes whichever call failed.
    void Commit() {
        const int closed = std::fclose(File);
        File = nullptr;
        if (closed != 0 || std::rename(Path.c_str(), Target.c_str()) != 0)
            throw Exception("Cannot write file " + Target + ": " + std::strerror(errno));
        Committed = true;
    }

private:
    std::string Target;
    std::string Path;
    std::FILE* File = nullptr;
    bool Committed = false;
};

std::string SizeText(std::int64_t bytes) {
    // Whole megabytes print as megabytes, anything else as bytes: 4294967296 gives "4096 MB",
    // 1500000 gives "1500000 bytes".
    return bytes % kMegabyte == 0 ? std::to_string(bytes / kMegabyte) + " MB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::int64_t ReadMaxDownloadBytes(const std::string& iniFileName) {
    const std::string text = TIniFile(iniFileName).ReadString("DBImport", "MaxDownloadMB", "");
    // Only digits are accepted after trimming. from_chars takes no leading plus, "-5" and "0" fail
    // the positive check, and "12MB" leaves end short of the text. Values above max/1048576 are
    // refused so the product cannot overflow; "100" gives 104857600.
    const std::string_view number = Trim(text);
    if (number.empty())
        return DefaultMaxDownloadMB * kMegabyte;
    std::int64_t megabytes = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), megabytes);
    if (error != std::errc() || end != number.data() + number.size() || megabytes <= 0 ||
        megabytes > std::numeric_limits<std::int64_t>::max() / kMegabyte)
        throw Exception("Invalid MaxDownloadMB: " + text);
    return megabytes * kMegabyte;
}

bool IsRedirectAllowed(const std::string& from, const std::string& to) {
    return !StartsWithNoCase(from, "https://") || StartsWithNoCase(to, "https://");
}

// The state of one Download call, reached from libcurl's callbacks.
class TDownloadTransfer {
public:
    TDownloadTransfer(TFileDownloader& owner, CURL* curl, TTempFile& file) : Owner(owner), Curl(curl), File(file) {}

    std::string StatusLine;
    std::int64_t Received = 0;
    bool TooLarge = false;

    // Called for each header line of every response, redirects included. A new status line resets
    // Chunked, so a chunked redirect does not mark the final response as chunked.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<TDownloadTransfer*>(self);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (StartsWithNoCase(line, "HTTP/")) {
            transfer.StatusLine = line;
            transfer.Chunked = false;
        } else if (StartsWithNoCase(line, "Transfer-Encoding:") && line.find("chunked") != std::string::npos) {
            transfer.Chunked = true;
        }
        return size * count;
    }

    // Returning fewer bytes than given makes libcurl abort with a write error; this is how a stop,
    // the size limit and a failed write end the transfer.
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<TDownloadTransfer*>(self);
        const std::size_t bytes = size * count;
        if (transfer.Owner.Stopped)
            return 0;
        // Only the body of a successful response is data; the bodies of
        // redirects and error pages never reach the file.
        if (transfer.ResponseCode() / 100 != 2)
            return bytes;
        // Checked before writing, so the file never holds more than MaxBytes: with a 1048576 limit
        // and 1048000 received, a 1000-byte piece makes 1049000 and none of it is written.
        if (transfer.Received + static_cast<std::int64_t>(bytes) > transfer.Owner.MaxBytes) {
            transfer.TooLarge = true;
            return 0;
        }
        if (!transfer.File.Write(data, bytes))
            return 0;
        transfer.Received += static_cast<std::int64_t>(bytes);
        transfer.ReportProgress();
        return bytes;
    }

    // Returning non-zero aborts the transfer. This callback also runs while no body bytes arrive,
    // so a stop is noticed during a stall.
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<TDownloadTransfer*>(self)->Owner.Stopped ? 1 : 0;
    }

    long ResponseCode() const {
        long code = 0;
        curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

private:
    // On the first body piece the total is fixed: the Content-Length when known and not chunked,
    // else a scale of 100. On that scale the position goes 5, 10, ..., 95, then cycles 85, 90, 95,
    // since a value above 90 drops to 80 before adding 5.
    void ReportProgress() {
        TProgressMonitor* monitor = Owner.Monitor;
        if (!Started) {
            Started = true;
            curl_off_t length = -1;
            curl_easy_getinfo(Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            Length = !Chunked && length > 0 ? length : 0;
            if (monitor)
                monitor->SetTotal(Length > 0 ? Length : 100);
        }
        if (monitor) {
            if (Length > 0) {
                monitor->SetPosition(Received);
            } else {
                if (Pseudo > 90)
                    Pseudo = 80;
                Pseudo += 5;
                monitor->SetPosition(Pseudo);
            }
        }
        if (Owner.ProcessMessages)
            Owner.ProcessMessages();
    }

    TFileDownloader& Owner;
    CURL* Curl;
    TTempFile& File;
    bool Chunked = false;
    bool Started = false;
    std::int64_t Length = 0;
    int Pseudo = 0;
};

void TFileDownloader::Download(const std::string& url, const std::string& path) {
    // Reset so that a Stop from an earlier download does not end this one at once.
    Stopped = false;
    // A stop request of the run on this thread ends the transfer like Stop:
    // the progress callback, called at least once a second, answers it.
    const TStopRequest::THook hook(CurrentStop(), [this] { Stop(); });
    if (IsStopRequested())
        Stop();
    if (Monitor)
        Monitor->Reset();
    // Every failure goes through here so the monitor shows the reason; the throw unwinds file and
    // curl, removing the temporary file.
    auto fail = [this](const std::string& status, const std::string& message) {
        if (Monitor) {
            Monitor->SetPosition(0);
            Monitor->SetStatusText(status);
        }
        throw Exception(message);
    };

    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw Exception("The HTTP client cannot be initialised");
    TTempFile file(path);
    TDownloadTransfer transfer(*this, curl.get(), file);
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_USERAGENT, UserAgent);
    // An option libcurl refuses fails the download: going on without it would
    // leave the transfer unrestricted.
    auto require = [&fail](CURLcode result, const std::string& what) {
        if (result != CURLE_OK)
            fail("Download Failed.", "The HTTP client cannot " + what + ": " + curl_easy_strerror(result));
    };
    require(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"), "be restricted to http and https");
    // Redirects are followed here, one hop at a time, so that each hop can be checked.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    require(curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate"), "accept compressed bodies");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 60L);
    // A transfer that stalls for a minute is given up instead of hanging the run.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TDownloadTransfer::OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &TDownloadTransfer::OnWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TDownloadTransfer::OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    std::string current = url;
    // Received is not reset between hops, but only a 2xx body adds to it and a 2xx ends the loop,
    // so it counts one body.
    for (int hop = 0;; ++hop) {
        curl_easy_setopt(handle, CURLOPT_URL, current.c_str());
        // Cleared before each request so that a message from an earlier hop is not reported.
        errorText[0] = '\0';
        const CURLcode result = curl_easy_perform(handle);
        // Checked before result: a stop or the size limit makes curl_easy_perform fail, and the
        // specific message must win over the generic one.
        if (Stopped)
            fail("Download Stopped.", "Download Stopped.");
        if (transfer.TooLarge)
            fail("Download Failed.", "The download is larger than the limit of " + SizeText(MaxBytes) +
                                         " (MaxDownloadMB in section \"DBImport\" of config.ini): " + url);
        if (result != CURLE_OK)
            fail("Download Failed.", errorText[0] ? errorText : curl_easy_strerror(result));
        const long code = transfer.ResponseCode();
        if (code / 100 == 2)
            break;
        char* location = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (code / 100 != 3 || !location)
            fail("Download Failed.", transfer.StatusLine.empty() ? "HTTP status " + std::to_string(code)
                                                                 : transfer.StatusLine);
        // hop counts from 0, so a redirect in answer to the 20th request fails: at most 20
        // requests in all.
        if (hop + 1 >= MaxRedirects)
            fail("Download Failed.", "Too many redirects: " + url);
        const std::string next = location;
        if (!IsRedirectAllowed(current, next))
            fail("Download Failed.", "Redirect from https to another scheme refused: " + next);
        current = next;
    }
    // Reached only through the break on 2xx, so the target is replaced only by a complete
    // successful body.
    file.Commit();
    if (Monitor) {
        Monitor->Finish(transfer.Received);
        Monitor->SetStatusText("Download Complete.");
    }
}

} // namespace tarnwick
