#pragma once
// Outputers turn the events of a run into report lines. Every line goes to the
// run's log file (none when its name is empty); a convert outputer is bound to a
// converter's status and hears its five events.
#include <memory>
#include <string>

namespace tarnwick {

class TConvertStatus;
class TLogAppender;
class TProgressMonitor;

class TOutputer {
public:
    virtual ~TOutputer() = default;
    void SetLogFile(std::string logFile) { LogFile = std::move(logFile); }
    const std::string& GetLogFile() const { return LogFile; }
    // Takes the lines while there is no log file (not owned; may be none).
    void SetEcho(TLogAppender* echo) { Echo = echo; }

    virtual void Bind() = 0;
    virtual void Clear() {}
    // One time-stamped line in the log file; raises when the file cannot be written.
    virtual void Output(const std::string& text);

protected:
    std::string LogFile;
    TLogAppender* Echo = nullptr;
};

class TConvertOutputer : public TOutputer {
public:
    void SetStatus(TConvertStatus* status) { Status = status; }
    // Hooks the five handlers to the status events.
    void Bind() override;

    virtual void OutputError() = 0;
    virtual void OutputMessage() = 0;
    virtual void OutputStart() = 0;
    virtual void OutputEnd() = 0;
    virtual void OutputProgress() = 0;

protected:
    TConvertStatus* Status = nullptr;   // not owned
};

// The report of a command-line run. An optional progress monitor (the terminal
// line) follows the run; it never writes into the log file.
class TLogConvertOutputer : public TConvertOutputer {
public:
    TLogConvertOutputer();
    ~TLogConvertOutputer() override;
    void SetProgressMonitor(std::unique_ptr<TProgressMonitor> monitor);

    void OutputError() override;
    void OutputMessage() override;
    void OutputStart() override;
    void OutputEnd() override;
    void OutputProgress() override;

private:
    std::unique_ptr<TProgressMonitor> Monitor;
};

// One row of results per item of a set session.
class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;
    virtual void SetItemSource(const std::string& name) = 0;
    // "Success", "Partly" or "Failed".
    virtual void SetItemStatus(const std::string& word) = 0;
    virtual void SetItemRows(int count) = 0;
    virtual void SetItemDest(const std::string& name) = 0;
    virtual void Start() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void SetTotalRecords(long long count) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

} // namespace tarnwick
