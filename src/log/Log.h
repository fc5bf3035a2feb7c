#pragma once
// Named loggers and their appenders. A logger formats each message with its
// level prefix and hands it to every attached appender whose level it reaches.
// Loggers do not own their appenders: whoever creates an appender keeps it alive
// while it is attached, and detaches it before freeing it.
//
// Threads: any thread may log while another logs, attaches or detaches; each
// logger, and each memory log, takes a lock of its own.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

enum TLogLevel : std::uint8_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// "[debug]\t" and so on; any value outside 1..4 gives the debug prefix.
const char* LogLevelPrefix(unsigned level);

class TLogAppender {
public:
    virtual ~TLogAppender() = default;
    unsigned Level = llDebug;
    void SetDebugLevel() { Level = llDebug; }
    void SetInfoLevel() { Level = llInfo; }
    void SetErrorLevel() { Level = llError; }
    // Receives the message with its level prefix already in front.
    virtual void Append(const std::string& text) = 0;
};

class TFileLogAppender : public TLogAppender {
public:
    explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
    std::string FileName;
    void Append(const std::string& text) override;
};

class TMemoryLogAppender : public TLogAppender {
public:
    // Read directly only while no thread logs into it; GetText takes the lock.
    std::vector<std::string> Lines;
    int AppendCount = 0;
    std::size_t MaxLength = 0;   // in characters; 0 means unlimited

    void Append(const std::string& text) override;
    // The kept lines joined by "\r\n", with "\r\n" after the last one.
    std::string GetText() const;
    void Clear();
    bool IsEmpty() const;

private:
    std::string JoinedLines() const;
    mutable std::mutex Lock;
};

class TLogger {
public:
    int AddAppender(TLogAppender* appender);
    // Detaches an appender; a no-op when it is not attached.
    void RemoveAppender(TLogAppender* appender);
    void Log(unsigned level, const std::string& text);
    void Debug(const std::string& text) { Log(llDebug, text); }
    void Info(const std::string& text) { Log(llInfo, text); }
    void Warn(const std::string& text) { Log(llWarn, text); }
    void Error(const std::string& text) { Log(llError, text); }
    bool HasAppenders() const;

private:
    mutable std::mutex Lock;
    std::vector<TLogAppender*> Appenders;
};

// The process-wide registry of named loggers (names compared without regard to case).
class TLog {
public:
    static TLogger& GetLogger(const std::string& name);
    static TLogger& Global() { return GetLogger("Global"); }
};

// The debug memory log attached to the global logger, and the set of texts
// already logged once (each input file is described once per process).
class TDebugHelper {
public:
    static std::string GetLogText();
    static void ClearLog();
    static void MarkLogged(const std::string& text);
    static bool IsLogged(const std::string& text);
    static TMemoryLogAppender& DebugLog();
};

// The windowed run's error memory log (absent in a command-line run).
bool HasErrorLog();
void SetErrorLog(TMemoryLogAppender* log);   // not owned
TMemoryLogAppender* ErrorLog();

// Appends one time-stamped line ("[yyyy-mm-dd hh:mm:ss:zzz] text\r\n") to a file,
// opening and closing it for the line. Does nothing for an empty file name.
// Throws Exception when the file cannot be opened or written.
void WriteLogLine(const std::string& fileName, const std::string& text);

// The per-user application-data folder for `name`, with a trailing "/", created
// when missing; throws "Cannot create \"<folder>\"" when that fails.
std::string GetAppDataFolder(const std::string& name);
// The settings file: "config.ini" in the "Tarnwick" application-data folder.
std::string ConfigIniFileName();

} // namespace tarnwick
