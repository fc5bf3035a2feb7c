#pragma once
// The unattended run: reads name=value arguments, logs on to the database, and
// runs the sessions of a workspace file, one session file, or one SQL script,
// writing everything it does to the "logfile". The process exit code tells a
// scheduler how it went (see UsageText).
#include "convert/SessionExecutor.h"
#include "platform/StopRequest.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TCmdLineDatabase;
class TConvertSession;
class TFileLogAppender;
class TLogAppender;
class TLogger;
class TMemoryLogAppender;
class TSessionObjectFactory;

class TCmdLineProcessor {
public:
    TCmdLineProcessor();
    virtual ~TCmdLineProcessor();

    void SetSessionObjectFactory(TSessionObjectFactory* factory) { SessionObjectFactory = factory; }

    // True when there were arguments and Process returned true. Never raises.
    bool Execute(const std::vector<std::string>& args);
    // Any thread (a signal's watcher): ends the run soon, wherever it is. The
    // log then ends with "Stopped" (and a session's totals), and the exit code
    // is 1 unless something failed before.
    void Stop() { StopRequest.Request(); }
    // 0 all converted, 1 some item only partly converted, 2 something failed.
    int ExitCode() const { return static_cast<int>(RunOutcome); }
    TRunOutcome Outcome() const { return RunOutcome; }

    // The value of the first argument of that name (any case), trimmed; empty when absent.
    std::string ParamValue(const std::string& name) const;

    // The text of "--help", exit codes included.
    static std::string UsageText(const std::string& exeName);
    static bool IsHelpRequest(const std::vector<std::string>& args);

protected:
    virtual bool Process() { return false; }
    // A failure after a stop request is the stop's doing: the run is partly done.
    void Note(TRunOutcome outcome);
    void Failed() { Note(TRunOutcome::Failed); }
    bool StopRequested() const { return StopRequest.IsRequested(); }
    // Stops every further line to the log file (it must not be written).
    void SilenceLogFile(const std::string& reason);

    // Without a log file the report is kept here and goes to standard error
    // when the run did not succeed; none otherwise.
    TLogAppender* ReportEcho() const;

    std::vector<std::string> Params;
    std::string LogFile;
    TSessionObjectFactory* SessionObjectFactory = nullptr;   // not owned
    TLogger& Logger;
    // Set when a session's report ended with "Stopped".
    bool StopReported = false;

private:
    void PrintReportIfFailed() const;
    // After a stop request: exit code 1 at least, and "Stopped" unless a session said so.
    void ReportStop();

    std::unique_ptr<TFileLogAppender> LogAppender;
    std::unique_ptr<TMemoryLogAppender> Report;
    TRunOutcome RunOutcome = TRunOutcome::Success;
    TStopRequest StopRequest;
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    // The database sides (either may be absent; both may be one object); not owned.
    void SetSourceDatabase(TCmdLineDatabase* database) { SourceDatabase = database; }
    void SetDestDatabase(TCmdLineDatabase* database) { DestDatabase = database; }

protected:
    bool Process() override;

private:
    bool Logon();
    bool LogonSide(TCmdLineDatabase& database, bool fromParams, const char* section, const char* missingText,
                   const char* fallbackSection);
    bool SessionHasSection(const std::string& section) const;
    void RunWorkspace();
    void RunSession();
    void RunSqlScript();
    // Whether the log file is (or would become) one of the files the run
    // reads: a session, workspace or script file, or a source of any item of
    // any session. Then the log is never written and the run fails.
    bool LogFileIsInput();
    // The session files the run will load, known before the logon.
    std::vector<std::string> SessionFilesOfRun() const;

    TCmdLineDatabase* SourceDatabase = nullptr;
    TCmdLineDatabase* DestDatabase = nullptr;
    std::string WorkspaceFile, SessionFile, SqlFile, SqlTarget;
};

// Runs one loaded session into the run's log file.
class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TSessionObjectFactory& factory) : Factory(factory) {}
    // Without a log file the report lines go to `echo` when there is one.
    TRunOutcome Run(TConvertSession& session, const std::string& sessionFile, const std::string& logFile,
                    TLogAppender* echo);
    // Whether the last run's report ended with "Stopped".
    bool StopReported() const { return Stopped; }

private:
    TSessionObjectFactory& Factory;
    bool Stopped = false;
};

} // namespace tarnwick
