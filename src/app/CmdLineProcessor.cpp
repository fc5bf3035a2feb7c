/*
 * Runs the program unattended from name=value arguments. Execute attaches a file log appender,
 * plus an in-memory report printed to standard error on failure when no log file is given. It then
 * calls the virtual Process inside a stop scope and turns any exception into a failed outcome.
 * TDBConvertCmdLineProcessor's Process first refuses a log file that is one of the run's inputs,
 * then logs on to the database sides. After that it runs a workspace, one session, or the first
 * SQL script given, in that order of precedence. Each session runs through
 * TConvertSessionCmdHandler, and every outcome is merged into RunOutcome through Note, which
 * Execute's caller reads as the exit code.
 */
#include "app/CmdLineProcessor.h"

#include "app/CmdLineDatabase.h"
#include "convert/Outputer.h"
#include "convert/SessionObjectFactory.h"
#include "convert/TerminalProgressMonitor.h"
#include "dbwrite/WriteMethodSetting.h"
#include "jsonsource/SessionSources.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tarnwick {
namespace {

// name=value: the name before the first "=", or none without one.
bool SplitParam(const std::string& param, std::string& name, std::string& value)
{
    // Only the first "=" splits, so "sql=a=b.sql" gives name "sql" and value "a=b.sql"; the name
    // is not trimmed, only the value.
    const auto equals = param.find('=');
    if (equals == std::string::npos)
        return false;
    name = param.substr(0, equals);
    // Trimming comes before unquoting, so ` " a " ` becomes ` a `, keeping the spaces inside the
    // quotes.
    value = TrimText(param.substr(equals + 1));
    // A value quoted for a shell that did not remove the quotes.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return true;
}

// An unreadable file raises an Exception naming it; SessionFilesOfRun and RunSqlScript catch it,
// while RunWorkspace lets it reach Execute.
std::string ReadTextFile(const std::string& fileName)
{
    std::string bytes;
    if (!platform::readFileBytes(fileName, bytes))
        throw Exception("Cannot open file \"" + fileName + "\".");
    return platform::decodeText(bytes);
}

// One trailing "\r" is dropped per line, so CRLF and LF files split alike. A final newline adds no
// empty line ("a\nb\n" gives {"a","b"}), but blank lines in between stay as empty strings.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool FileExists(const std::string& fileName)
{
    // The error_code overload keeps is_regular_file from raising, so a path that cannot be checked
    // counts as absent, as does a folder.
    std::error_code ec;
    return !fileName.empty() && std::filesystem::is_regular_file(fileName, ec);
}

} // namespace

TCmdLineProcessor::TCmdLineProcessor() : Logger(TLog::GetLogger("cmdline")) {}

// The logger is held by reference and not owned, so the appenders this object owns must be
// detached before they are freed with it.
TCmdLineProcessor::~TCmdLineProcessor()
{
    if (LogAppender)
        Logger.RemoveAppender(LogAppender.get());
    if (Report)
        Logger.RemoveAppender(Report.get());
}

TLogAppender* TCmdLineProcessor::ReportEcho() const { return Report.get(); }

void TCmdLineProcessor::PrintReportIfFailed() const
{
    // Report exists only when no log file was given, so with a log file nothing is printed here.
    if (!Report || RunOutcome == TRunOutcome::Success)
        return;
    for (const std::string& line : Report->Lines)
        std::fprintf(stderr, "%s\n", line.c_str());
}

std::string TCmdLineProcessor::ParamValue(const std::string& name) const
{
    // Names compare in lower case and the first match wins, so "LogFile=a logfile=b" gives "a";
    // arguments without "=" are skipped.
    const std::string wanted = LowerAscii(name);
    std::string paramName, value;
    for (const std::string& param : Params) {
        if (SplitParam(param, paramName, value) && LowerAscii(paramName) == wanted)
            return value;
    }
    return {};
}

void TCmdLineProcessor::Note(TRunOutcome outcome)
{
    // An item that fails because the run was stopped counts as Partly, giving exit code 1 instead
    // of 2.
    if (outcome == TRunOutcome::Failed && StopRequested())
        outcome = TRunOutcome::Partly;
    RunOutcome = Worse(RunOutcome, outcome);
}

void TCmdLineProcessor::SilenceLogFile(const std::string& reason)
{
    // The appender stays attached with an empty file name, and LogFile is cleared as well, so
    // handlers and later checks see no log file.
    if (LogAppender)
        LogAppender->FileName.clear();
    std::fprintf(stderr, "%s (%s)\n", reason.c_str(), LogFile.c_str());
    LogFile.clear();
    Failed();
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& args)
{
    // With no arguments the run fails before any log appender is made.
    if (args.empty()) {
        Failed();
        return false;
    }
    Params = args;
    LogFile = ParamValue("logfile");
    // The appender is made and attached even when LogFile is empty; all lines of the run reach it
    // from here on.
    LogAppender = std::make_unique<TFileLogAppender>(LogFile);
    LogAppender->SetInfoLevel();
    Logger.AddAppender(LogAppender.get());
    if (LogFile.empty()) {
        // A failed run without a log still tells a person or cron's mail why.
        Report = std::make_unique<TMemoryLogAppender>();
        Report->SetInfoLevel();
        // The kept report is capped at 1 << 20, which is 1048576.
        Report->MaxLength = 1 << 20;
        Logger.AddAppender(Report.get());
    }
    bool result = false;
    try {
        const TStopScope scope(StopRequest);
        // For this run only; an unknown method fails the run before any logon.
        SetWriteMethodOverride(ParamValue("write_method"));
        result = Process();
        // A stop requested during Process raises the outcome to at least Partly and adds "Stopped"
        // when no session reported it.
        if (StopRequested())
            ReportStop();
    } catch (const std::exception& e) {
        // The failure is noted before logging, so a log write that raises still leaves the run
        // failed; the inner handler keeps that second exception from escaping Execute.
        Failed();
        try {
            Logger.Error(e.what());
            if (StopRequested())
                ReportStop();
        } catch (const std::exception& logError) {
            // The log file itself cannot be written: say so where it can be seen.
            std::fprintf(stderr, "%s\n%s\n", e.what(), logError.what());
        }
    }
    // Runs after both the normal and the exception path, so a failed run always shows its
    // collected report.
    PrintReportIfFailed();
    return result;
}

void TCmdLineProcessor::ReportStop()
{
    // Success becomes Partly; per the header rule, an earlier failure keeps exit code 2.
    Note(TRunOutcome::Partly);
    // A stop outside a session's conversion (logon, loading, download, script) has no report of its own.
    if (!StopReported)
        Logger.Info("Stopped");
}

bool TCmdLineProcessor::IsHelpRequest(const std::vector<std::string>& args)
{
    // The match is exact and case-sensitive, and any position counts: "x=1 help" is a help
    // request, "--HELP" is not.
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "-?" || arg == "help"; });
}

std::string TCmdLineProcessor::UsageText(const std::string& exeName)
{
    return "Usage: " + exeName + " name=value ...\n"
           "With no arguments the window opens; with any argument the run is unattended.\n"
           "\n"
           "  session=FILE     run a saved session (.jif or .jin); its \"TargetDB\" section\n"
           "                   may hold the logon\n"
           "  workspace=FILE   run every session file listed in FILE, one per line\n"
           "                   (takes precedence over session)\n"
           "  logfile=FILE     write the run's report to FILE; without it nothing is\n"
           "                   written, and a run that fails prints its report on\n"
           "                   standard error\n"
           "  source_sql=FILE, dest_sql=FILE, sql=FILE\n"
           "                   run a SQL script (when no session or workspace is given)\n"
           "  server=, port=, database=, username=, password=, unicode=\n"
           "                   log on from the command line (each also with the prefix\n"
           "                   \"postgres_\"); otherwise the session file's \"TargetDB\" section\n"
           "  write_method=auto|values_array|copy|one_by_one\n"
           "                   how Append and Replace send rows, for this run (default:\n"
           "                   \"WriteMethod\" in section \"DBImport\" of config.ini)\n"
           "  preview=FILE [dataitem=PATH] [sublevel=N] [recordon=NAME] [rows=N]\n"
           "                   print the columns and rows FILE gives as CSV, without\n"
           "                   a database (exit code 1 when records cannot be read,\n"
           "                   2 when the file cannot be read)\n"
           "  --help, -h, help print this text\n"
           "\n"
           "Exit codes:\n"
           "  0  every item of every session was converted\n"
           "  1  the run finished, but some item was only partly converted (records were\n"
           "     rejected, or it stopped at the error limit or on a stop request), or a\n"
           "     converted file could not be moved\n"
           "  2  something failed: the logon, a missing or invalid session or workspace\n"
           "     file, a data folder that does not exist, an item, a SQL script, writing\n"
           "     the log file, or a log file that is one of the run's inputs\n";
}

std::vector<std::string> TDBConvertCmdLineProcessor::SessionFilesOfRun() const
{
    // Follows Process's precedence, where workspace wins over session. A missing or unreadable
    // workspace yields an empty list instead of raising, so this check can run before the logon.
    if (WorkspaceFile.empty())
        return SessionFile.empty() ? std::vector<std::string>{} : std::vector<std::string>{SessionFile};
    if (!FileExists(WorkspaceFile))
        return {};
    try {
        return Lines(ReadTextFile(WorkspaceFile));
    } catch (const Exception&) {
        return {};   // the run stops at the workspace and says why, having loaded nothing
    }
}

bool TDBConvertCmdLineProcessor::LogFileIsInput()
{
    // Each input and each listed session file is compared with LogFile through
    // platform::isSameFile, and empty names are included as they are.
    if (LogFile.empty())
        return false;
    const std::vector<std::string> sessions = SessionFilesOfRun();
    std::vector<std::string> inputs{SessionFile, WorkspaceFile, ParamValue("source_sql"), ParamValue("dest_sql"),
                                    ParamValue("sql")};
    inputs.insert(inputs.end(), sessions.begin(), sessions.end());
    bool clash = std::any_of(inputs.begin(), inputs.end(),
                             [this](const std::string& input) { return platform::isSameFile(input, LogFile); });
    // The loop stops at the first clash. Each existing session is asked, through TSessionSources,
    // whether any of its items reads the log file.
    for (std::size_t i = 0; i < sessions.size() && !clash; ++i) {
        if (!FileExists(sessions[i]))
            continue;   // the run reports it in its place
        try {
            clash = TSessionSources(sessions[i]).Reads(LogFile);
        } catch (const std::exception&) {
            // A session whose keys cannot be read fails when it is loaded, and says why.
        }
    }
    // On a clash nothing has been written yet, the run is marked failed, and Process returns
    // before the logon.
    if (clash)
        SilenceLogFile("Log File can not set to Source Data File.");
    return clash;
}

// Returns true once the run stage is reached, even if sessions or scripts fail; those failures go
// to RunOutcome, so Execute's result only says the checks and logon passed.
bool TDBConvertCmdLineProcessor::Process()
{
    SessionFile = ParamValue("session");
    WorkspaceFile = ParamValue("workspace");
    // Before the first line: no input of any item of the run may take one.
    if (LogFileIsInput())
        return false;
    // The logon's own message is already in the log; this only records the failure.
    if (!Logon()) {
        Failed();
        return false;
    }
    if (!WorkspaceFile.empty()) {
        RunWorkspace();
    } else if (!SessionFile.empty()) {
        RunSession();
    } else {
        // Only the first of these present runs: "dest_sql=a.sql sql=b.sql" runs a.sql on the
        // destination and ignores b.sql. "sql" maps to target "check".
        const std::pair<const char*, const char*> scripts[] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
        for (const auto& [name, target] : scripts) {
            SqlFile = ParamValue(name);
            if (!SqlFile.empty()) {
                SqlTarget = target;
                RunSqlScript();
                break;
            }
        }
    }
    return true;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const std::string& section) const
{
    // At logon time SessionFile is only the session= argument, so a workspace run finds "SourceDB"
    // or "TargetDB" sections only in that file, not in the workspace's sessions.
    return FileExists(SessionFile) && TIniFile(SessionFile).SectionExists(section);
}

bool TDBConvertCmdLineProcessor::LogonSide(TCmdLineDatabase& database, bool fromParams, const char* section,
                                           const char* missingText, const char* fallbackSection)
{
    // Parameters win over the session file, then the named section, then the fallback section.
    // With none of these, missingText is logged and the side fails.
    if (fromParams)
        return database.LogonFromParams(Params);
    if (SessionHasSection(section))
        return database.LogonFromIniFile(SessionFile, section);
    if (fallbackSection && SessionHasSection(fallbackSection))
        return database.LogonFromIniFile(SessionFile, fallbackSection);
    Logger.Error(missingText);
    return false;
}

bool TDBConvertCmdLineProcessor::Logon()
{
    // With no database side, as in a run that needs none, the logon succeeds trivially.
    if (!SourceDatabase && !DestDatabase)
        return true;
    std::string name, value;
    // Any argument whose name contains "database" or "server" in any case, such as
    // "postgres_server=h", sends every side to a parameter logon.
    const bool fromParams = std::any_of(Params.begin(), Params.end(), [&](const std::string& param) {
        if (!SplitParam(param, name, value))
            return false;
        const std::string lower = LowerAscii(name);
        return lower.find("database") != std::string::npos || lower.find("server") != std::string::npos;
    });
    try {
        // One object serving both sides logs on once, as the source, and may fall back to
        // "TargetDB"; the destination step below is then skipped.
        if (SourceDatabase &&
            !LogonSide(*SourceDatabase, fromParams, "SourceDB", "Can not logon Source DB, no cmd params, no ini values.",
                       DestDatabase == SourceDatabase ? "TargetDB" : nullptr))
            return false;
        if (DestDatabase && DestDatabase != SourceDatabase)
            return LogonSide(*DestDatabase, fromParams, "TargetDB", "Can not logon Target DB, no cmd params, no ini values.",
                             nullptr);
        return true;
    } catch (const std::exception& e) {
        Logger.Error(e.what());
        return false;
    }
}

void TDBConvertCmdLineProcessor::RunWorkspace()
{
    // Each line is a session file, run in order. A blank line reaches RunSession as an empty name
    // and fails as a missing file.
    if (!FileExists(WorkspaceFile)) {
        Logger.Error("workspace file: " + WorkspaceFile + " not exists.");
        Failed();
        return;
    }
    Logger.Info(WorkspaceFile);
    for (const std::string& line : Lines(ReadTextFile(WorkspaceFile))) {
        // A stop request ends the loop before the next session starts, not in the middle of one.
        if (StopRequested())
            break;
        SessionFile = line;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession()
{
    if (!FileExists(SessionFile)) {
        Logger.Error("session file: " + SessionFile + " not exists.");
        Failed();
        return;
    }
    if (!SessionObjectFactory)
        throw Exception("TDBConvertCmdLineProcessor: no session object factory.");
    // The name first: loading may already log (a URL's download, a warning).
    Logger.Info(SessionFile);
    // Validity is checked by the factory before loading, so an invalid file fails only this
    // session and the workspace goes on.
    if (!SessionObjectFactory->IsValidSessionFile(SessionFile)) {
        Logger.Error("invalid session file: " + SessionFile);
        Failed();
        return;
    }
    // A failure here ends a workspace run; Execute logs it.
    std::unique_ptr<TConvertSession> session = SessionObjectFactory->LoadSession(SessionFile);
    // Each session gets a fresh handler, so Stopped reflects only this session.
    TConvertSessionCmdHandler handler(*SessionObjectFactory);
    Note(handler.Run(*session, SessionFile, LogFile, ReportEcho()));
    // Stays true once set, so any session's "Stopped" keeps ReportStop from adding a second one.
    StopReported = StopReported || handler.StopReported();
}

void TDBConvertCmdLineProcessor::RunSqlScript()
{
    // "source" and "dest" pick that side; "check" picks the source when there is one, else the
    // destination.
    TCmdLineDatabase* database = SqlTarget == "source" ? SourceDatabase
                                 : SqlTarget == "dest" ? DestDatabase
                                 : (SourceDatabase ? SourceDatabase : DestDatabase);
    // A missing side fails before the script file is read.
    if (!database) {
        Logger.Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        Failed();
        return;
    }
    Logger.Info("start execute sql.");
    try {
        const std::string script = ReadTextFile(SqlFile);
        // The whole script text is logged before it runs.
        Logger.Info(script);
        database->ExecuteScript(script);
    } catch (const Exception& e) {
        Logger.Error("exception: " + e.message());
        Failed();
    }
    Logger.Info("end execute sql.");
}

TRunOutcome TConvertSessionCmdHandler::Run(TConvertSession& session, const std::string& sessionFile,
                                           const std::string& logFile, TLogAppender* echo)
{
    // The factory builds the outputer from the session file and log file. The echo is attached
    // only without a log file, and a terminal progress monitor only for a TLogConvertOutputer when
    // standard error is a terminal.
    std::unique_ptr<TOutputer> outputer = Factory.NewOutputer(sessionFile, logFile);
    if (logFile.empty())
        outputer->SetEcho(echo);
    if (auto* logOutputer = dynamic_cast<TLogConvertOutputer*>(outputer.get()); logOutputer && IsStdErrTerminal())
        logOutputer->SetProgressMonitor(std::make_unique<TTerminalProgressMonitor>(stderr));
    // The executor is declared after the outputer, so it is destroyed first and the raw outputer
    // pointer it holds stays valid for the executor's whole life.
    std::unique_ptr<TSessionExecutor> executor = Factory.NewExecutor();
    executor->SetConvertSession(session);
    executor->SetOutputer(outputer.get());
    executor->Execute();
    // Kept for StopReported, which lets the caller skip the run's own "Stopped" line.
    Stopped = executor->StopReported();
    return executor->Outcome();
}

} // namespace tarnwick
