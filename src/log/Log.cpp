/*
 * Sends leveled messages from named loggers to appenders that keep them in memory or append them
 * to files, and holds the process-wide debug and error memory logs. GetLogger creates each logger
 * on first use under a registry lock, and creating the "global" one attaches the debug log to it.
 * A logger holds its own lock while it calls its appenders, and a memory log also locks each call
 * it receives. File lines are written with one open, write and close per line, under one lock for
 * the whole process.
 */
#include "log/Log.h"

#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/LocaleSettings.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

namespace tarnwick {
namespace {

std::mutex& logFileLock()
{
    // One lock covers all log files, so lines from several threads are written whole and one after
    // another.
    static std::mutex lock;
    return lock;
}

// The separators come from the current locale settings.
std::string timeStamp() { return platform::localTimeStamp(platform::LocaleSettings::current().timeSeparator); }

// Counts code points, so that trimming never splits a UTF-8 sequence.
std::size_t characterCount(const std::string& text)
{
    // Counts the bytes that are not continuation bytes (10xxxxxx).
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// The last `count` characters of a UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count)
{
    std::size_t pos = text.size();
    std::size_t taken = 0;
    // Walks back counting lead bytes and stops on a lead; for "añ" and a count of 1 it steps over
    // 0xB1, stops on 0xC3 and gives "ñ".
    while (pos > 0 && taken < count) {
        --pos;
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            ++taken;
    }
    return text.substr(pos);
}

// Not owned; SetErrorLog and ErrorLog write and read it atomically, without a lock.
std::atomic<TMemoryLogAppender*> errorLogSlot{nullptr};

} // namespace

const char* LogLevelPrefix(unsigned level)
{
    switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
    }
}

void TFileLogAppender::Append(const std::string& text)
{
    if (!FileName.empty())
        WriteLogLine(FileName, text);
}

void TMemoryLogAppender::Append(const std::string& text)
{
    // The stamp is made before the lock is taken, which keeps the locked part short.
    const std::string stamp = timeStamp();
    std::lock_guard guard(Lock);
    Lines.push_back(stamp + "\t" + text);
    if (MaxLength == 0)
        return;
    // The length check runs on one append in 1001, since AppendCount climbs to 1000 on the appends
    // in between, so the log can grow past MaxLength until the next check.
    if (AppendCount >= 1000) {
        AppendCount = 0;
        const std::string whole = JoinedLines();
        if (characterCount(whole) > MaxLength) {
            // Keep exactly MaxLength characters: six dots, then the tail.
            const std::string kept = "......" + lastCharacters(whole, MaxLength > 6 ? MaxLength - 6 : 0);
            // The kept text is split back into lines at CR LF; with the debug log's 524288, 524282
            // characters follow the dots, and the first line may begin in the middle of an old
            // line.
            Lines.clear();
            std::size_t start = 0;
            for (;;) {
                const std::size_t end = kept.find("\r\n", start);
                if (end == std::string::npos) {
                    if (start < kept.size())
                        Lines.push_back(kept.substr(start));
                    break;
                }
                Lines.push_back(kept.substr(start, end - start));
                start = end + 2;
            }
        }
    } else {
        ++AppendCount;
    }
}

std::string TMemoryLogAppender::GetText() const
{
    std::lock_guard guard(Lock);
    return JoinedLines();
}

// Called with Lock already held, by GetText and by Append.
std::string TMemoryLogAppender::JoinedLines() const
{
    std::string text;
    for (const auto& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TMemoryLogAppender::Clear()
{
    std::lock_guard guard(Lock);
    Lines.clear();
    // The check counter starts over as well.
    AppendCount = 0;
}

bool TMemoryLogAppender::IsEmpty() const
{
    std::lock_guard guard(Lock);
    return Lines.empty();
}

int TLogger::AddAppender(TLogAppender* appender)
{
    std::lock_guard guard(Lock);
    Appenders.push_back(appender);
    // This is the index at the time of adding; removing an earlier appender shifts the later ones
    // down.
    return static_cast<int>(Appenders.size()) - 1;
}

void TLogger::RemoveAppender(TLogAppender* appender)
{
    std::lock_guard guard(Lock);
    // Removes every entry of that pointer.
    Appenders.erase(std::remove(Appenders.begin(), Appenders.end(), appender), Appenders.end());
}

bool TLogger::HasAppenders() const
{
    std::lock_guard guard(Lock);
    return !Appenders.empty();
}

void TLogger::Log(unsigned level, const std::string& text)
{
    // Held while the appenders write, so none is detached and freed meanwhile.
    std::lock_guard guard(Lock);
    for (TLogAppender* appender : Appenders) {
        // An appender receives only levels at or above its own, and each call gets its own copy
        // with the prefix in front.
        if (level >= appender->Level)
            appender->Append(std::string(LogLevelPrefix(level)) + text);
    }
}

TLogger& TLog::GetLogger(const std::string& name)
{
    // Loggers live until program end; the map never shrinks, so references stay valid.
    static std::map<std::string, std::unique_ptr<TLogger>> registry;
    static std::mutex registryLock;
    std::lock_guard lock(registryLock);
    // Names are keyed in lower case, so "Global" and "global" are one logger, and each TLogger
    // stays at a fixed address behind its unique_ptr.
    auto& slot = registry[LowerAscii(name)];
    if (!slot) {
        slot = std::make_unique<TLogger>();
        // The debug log is attached only when the global logger is created; later calls find it
        // already attached.
        if (LowerAscii(name) == "global")
            slot->AddAppender(&TDebugHelper::DebugLog());
    }
    return *slot;
}

namespace {
std::unordered_set<std::string>& loggedTexts()
{
    static std::unordered_set<std::string> texts;
    return texts;
}

std::mutex& loggedTextsLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

TMemoryLogAppender& TDebugHelper::DebugLog()
{
    // The static initializer runs once, even when several threads arrive at the same time.
    static TMemoryLogAppender* log = [] {
        auto* appender = new TMemoryLogAppender();   // lives for the whole process
        appender->SetDebugLevel();
        appender->MaxLength = 524288;
        return appender;
    }();
    return *log;
}

std::string TDebugHelper::GetLogText() { return DebugLog().GetText(); }

void TDebugHelper::ClearLog()
{
    DebugLog().Clear();
    // Forgetting the logged texts lets each of them be logged again.
    std::lock_guard guard(loggedTextsLock());
    loggedTexts().clear();
}

void TDebugHelper::MarkLogged(const std::string& text)
{
    std::lock_guard guard(loggedTextsLock());
    loggedTexts().insert(text);
}

bool TDebugHelper::IsLogged(const std::string& text)
{
    std::lock_guard guard(loggedTextsLock());
    return loggedTexts().count(text) != 0;
}

bool HasErrorLog()
{
    const TMemoryLogAppender* log = errorLogSlot.load();
    // A null slot and an empty log both count as having no error log.
    return log != nullptr && !log->IsEmpty();
}
void SetErrorLog(TMemoryLogAppender* log) { errorLogSlot = log; }
TMemoryLogAppender* ErrorLog() { return errorLogSlot; }

void WriteLogLine(const std::string& fileName, const std::string& text)
{
    if (fileName.empty())
        return;
    // The whole line, with its CR LF, is built before the lock is taken.
    const std::string line = "[" + timeStamp() + "] " + text + "\r\n";
    std::lock_guard lock(logFileLock());
    // Never through a link at the log's own name: it could point into any file.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Exception("Cannot open log file \"" + fileName + "\": " + std::strerror(errno));
    // Writes until the whole line is out, retrying after a signal; a write of zero bytes is
    // reported as ENOSPC.
    int writeError = 0;
    for (std::size_t done = 0; done < line.size() && !writeError;) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            writeError = n == 0 ? ENOSPC : errno;
    }
    // A close error counts only when the writes succeeded, so the first error is the one reported.
    if (::close(fd) != 0 && !writeError)
        writeError = errno;
    if (writeError)
        throw Exception("Cannot write log file \"" + fileName + "\": " + std::strerror(writeError));
}

std::string GetAppDataFolder(const std::string& name)
{
    const std::string folder = platform::appDataRoot() + "/" + name;
    // A false result from makeFolders becomes an Exception that names the folder.
    if (!platform::makeFolders(folder))
        throw Exception("Cannot create \"" + folder + "\"");
    return folder + "/";
}

std::string ConfigIniFileName() { return GetAppDataFolder("Tarnwick") + "config.ini"; }

} // namespace tarnwick
