#pragma once
// Runs a whole session: walks its items, lets the converter move each item's
// records, classifies every item and reports the run through the outputer.
// A failure of one item never ends the session; the next item is tried.
//
// Threads: Execute runs on one thread; Stop may be called from any thread.
#include "platform/StopRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TConvertItem;
class TOutputer;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;
class TConvertSession;
class TConvertSessionRun;

// How a run ended, as the process exit code gives it.
enum class TRunOutcome { Success = 0, Partly = 1, Failed = 2 };

// The worse of two outcomes.
TRunOutcome Worse(TRunOutcome a, TRunOutcome b);

// What the executor needs of a convert session.
class TExecutableSession {
public:
    virtual ~TExecutableSession() = default;
    virtual int ItemCount() = 0;
    // Points the session's options at item i and fills ConvertItem() for it.
    virtual void ConfigOne(int index) = 0;
    virtual void AfterConvertOne(int index) = 0;
    virtual TConvertItem& ConvertItem() = 0;
    // "Json" or "JsonSet": names the items in the summary ("files").
    virtual std::string SourceType() const = 0;
    // The session's own "LogFile" (empty when none).
    virtual std::string LogFile() const { return {}; }
    // Moves the converted source files when the session's folder options ask
    // for it; one line per file that could not be moved, naming it and why.
    virtual std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& files)
    {
        (void)files;
        return {};
    }
    // Why the session has no items although it names a source; empty otherwise.
    virtual std::string MissingSourceText() { return {}; }
    // Writes the session to a file without backup or recently-used entry.
    virtual void SaveModels(const std::string& fileName) { (void)fileName; }
    virtual std::string DefaultExt() const { return {}; }
    // Every local file the session reads, known without preparing the items.
    // No log line may go into one of them.
    virtual std::vector<std::string> SourceFiles() { return {}; }

    virtual bool NeedWriteData();
    // The current item's source as reports name it: its URL, else its file path.
    // Asked also after ConfigOne failed, so it names what was being selected.
    virtual std::string CurrentSourceDesc();
    virtual std::string GetSourceItemName();
    virtual std::string GetDestItemName();
};

class TSessionExecutor {
public:
    virtual ~TSessionExecutor() = default;
    virtual void SetSession(TExecutableSession* session) { Session = session; }
    // Runs a loaded convert session (not owned).
    virtual void SetConvertSession(TConvertSession& session) = 0;
    // Runs the session; true when it ran to its end. Never raises for the
    // program's own failures.
    virtual bool Execute() = 0;
    virtual void Stop() = 0;
    void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
    // The outcome of the last Execute.
    TRunOutcome Outcome() const { return LastOutcome; }
    // Whether the last Execute was stopped and said so.
    bool StopReported() const { return LastStopReported; }

protected:
    TExecutableSession* Session = nullptr;   // not owned
    TOutputer* Outputer = nullptr;           // not owned
    TRunOutcome LastOutcome = TRunOutcome::Success;
    bool LastStopReported = false;
};

class TConvertSessionExecutor : public TSessionExecutor {
public:
    TConvertSessionExecutor();
    ~TConvertSessionExecutor() override;

    void SetSession(TExecutableSession* session) override;
    void SetConvertSession(TConvertSession& session) override;
    void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }
    // Also stops when the run on the calling thread is asked to stop.
    bool Execute() override;
    // Ends the item in progress at its next record, or cancels the statement it
    // waits for, and starts no further item.
    void Stop() override;

    // Windowed runs keep a copy of the session in the app-data folder
    // ("recent.jif"), so a failed run can be looked at later.
    bool KeepTemplateCopy = false;
    // Called with "Convert Has Exception." after each run; a window shows its
    // error report there.
    std::function<void(const std::string&)> ReportErrorLog;

    TGridDataConverter& GetConverter() { return *Converter; }
    long long GetTotalConverted() const { return TotalConverted; }
protected:
    virtual void Convert();

private:
    void Send(const std::string& text);
    void ReportItemFailure(const std::string& place, const std::string& message);
    void ReportBatchItem(const std::string& word);
    // True when a log file of the run is one of the session's source files;
    // then the outputer's log file is dropped before anything reaches it and
    // kept as RefusedLogFile.
    bool LogFileIsSource(const std::string& sourceFile);
    void WriteTemplateCopy();

    void ReportStop();
    std::string NameAfterFailure(int index);

    // Cancels the statement or download the run waits for.
    TStopRequest StopRequest;
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> StopToReport{false};
    int ItemCount = 0;
    long long TotalConverted = 0;
    std::string RefusedLogFile;
    std::unique_ptr<TGridDataConverter> Converter;
    std::unique_ptr<TConvertSessionRun> SessionLink;   // when given a TConvertSession
    TConvertOutputer* ConvertOutputer = nullptr;   // Outputer, seen as what it must be
    TBatchOutputer* BatchOutputer = nullptr;       // not owned; optional
};

} // namespace tarnwick
