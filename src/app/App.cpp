/*
 * Holds the single running application object and the class chain built on it: TApp records the
 * command line, picks between the command-line run and the window run, and owns the error logs;
 * TConvertApp makes and publishes the session object factory; TDBConvertApp derives source and
 * destination database types from the conversion name and publishes their factories; TCorvand adds
 * the window hook and the preview command. The entry point must call SetCommandLine before
 * constructing the instance, and Initialize must run before Run so that the published factories
 * exist. Published factory pointers are cleared before the objects they point to are freed.
 */
#include "app/App.h"

#include "app/CmdLineDatabase.h"
#include "app/CmdLineProcessor.h"
#include "app/StopSignals.h"
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/PublishedFactories.h"
#include "jsonsource/Preview.h"
#include "platform/Exception.h"
#include "platform/LocaleSettings.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sys/utsname.h>

namespace tarnwick {
namespace {

// The one instance, shared by the whole class chain. Made and freed on the main
// thread, before any worker starts and after the last has ended; atomic, so
// that a worker asking for it sees it whole.
std::atomic<TApp*> Current{nullptr};
// Empty until SetCommandLine runs; a TApp built before that gets no executable name and no
// arguments.
std::vector<std::string> CommandLine;   // argv as recorded by the entry point
std::function<void(const std::string&)> ExceptionReport;   // main thread only
TCorvand::TWindowRun WindowRun;

template <class T>
T& instanceAs(const char* missing)
{
    // dynamic_cast makes the lookup fail both when no instance exists and when the instance is not
    // of the class asked for, e.g. asking for TDBConvertApp while only a plain TApp exists.
    auto* app = dynamic_cast<T*>(Current.load());
    if (!app)
        throw Exception(missing);
    return *app;
}

std::string operatingSystem()
{
    utsname name {};
    // uname fills fixed fields of sysname, release, version and machine, which are joined with
    // single spaces.
    if (::uname(&name) != 0)
        return "Unknown operating system";
    return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

} // namespace

// ---- TApp

void TApp::SetCommandLine(int argc, const char* const* argv)
{
    CommandLine.assign(argv, argv + argc);
}

TApp::TApp()
{
    // A second instance is refused, so Current always names the first one until it is destroyed.
    if (Current)
        throw AbortException();
    if (!CommandLine.empty()) {
        ExeName_ = std::filesystem::path(CommandLine.front()).filename().string();
        Args_.assign(CommandLine.begin() + 1, CommandLine.end());
    }
    // Published only after the name and arguments are set, so a worker that finds the instance
    // sees them filled in.
    Current = this;
}

TApp::~TApp()
{
    FreeLogs();
    TApp* self = this;
    // Clears Current only if it still points at this object, so destroying an instance that never
    // became current leaves the real one in place.
    Current.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<TApp>& TApp::OwnedInstance()
{
    static std::unique_ptr<TApp> owned;
    return owned;
}

TApp& TApp::Instance() { return instanceAs<TApp>("TApp not create."); }
bool TApp::HasInstance() { return Current != nullptr; }
bool TApp::IsGUIMode()
{
    const TApp* app = Current.load();
    return app && app->GUIMode_;
}

int TApp::Run()
{
    TLog::Global().Debug("Start " + ExeName_);
    // The command-line run never opens the log files; any std::exception from it is logged at
    // debug level and turns into exit code 2.
    if (IsCommandLine()) {
        try {
            RunCommandLine();
        } catch (const std::exception& e) {
            TLog::Global().Debug(e.what());
            ExitCode = 2;
        }
        return ExitCode;
    }
    StartUpdateCheck();
    GUIMode_ = true;
    // Logs are opened just around the window run and freed after it returns.
    InitLogs();
    RunGUI();
    FreeLogs();
    return ExitCode;
}

std::string TApp::GetSystemInfo() const
{
    const auto& locale = platform::LocaleSettings::current();
    return operatingSystem() + "\r\n" + "System Language: " + locale.languageName + "\r\n" +
           "System Decimal Separator: " + locale.decimalSeparator;
}

void TApp::ShowExceptionReport(const std::string& message)
{
    if (ExceptionReport)
        ExceptionReport(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

void TApp::SetExceptionReport(std::function<void(const std::string&)> report) { ExceptionReport = std::move(report); }

void TApp::HandleException(const std::exception& error)
{
    TLog::Global().Error(error.what());
    // The report box is only shown in window mode; the memory log is emptied after each handled
    // error so the next report starts fresh.
    if (GUIMode_)
        ShowExceptionReport(error.what());
    if (ErrorMemoryLog)
        ErrorMemoryLog->Clear();
}

void TApp::InitLogs()
{
    const std::string folder = GetAppDataFolder(ExeName_);
    ExceptionLog = std::make_unique<TFileLogAppender>(folder + "exception.log");
    ExceptionLog->SetErrorLevel();
    TLog::Global().AddAppender(ExceptionLog.get());

    ErrorMemoryLog = std::make_unique<TMemoryLogAppender>();
    ErrorMemoryLog->SetErrorLevel();
    // The error memory log keeps at most 1024 of whatever length units TMemoryLogAppender counts.
    ErrorMemoryLog->MaxLength = 1024;
    TLog::Global().AddAppender(ErrorMemoryLog.get());
    SetErrorLog(ErrorMemoryLog.get());
}

void TApp::FreeLogs()
{
    // Detached before they go, so nothing writes to a freed appender.
    if (ExceptionLog) {
        TLog::Global().RemoveAppender(ExceptionLog.get());
        ExceptionLog.reset();
    }
    if (ErrorMemoryLog) {
        TLog::Global().RemoveAppender(ErrorMemoryLog.get());
        // The global error log is only cleared if it still points at this appender, so a log
        // installed by other code is left alone.
        if (ErrorLog() == ErrorMemoryLog.get())
            SetErrorLog(nullptr);
        ErrorMemoryLog.reset();
    }
}

// ---- TConvertApp

TConvertApp::~TConvertApp()
{
    // Unpublished first so nothing reaches the session factory through the published table while
    // it is being freed.
    PublishedFactories().SessionObjectFactory = nullptr;
    SessionObjectFactory_.reset();
    SessionManager_.reset();
}

TConvertApp& TConvertApp::ConvertApp() { return instanceAs<TConvertApp>("TConvertApp not create."); }

void TConvertApp::Initialize()
{
    try {
        // The session factory is created before the database factories because
        // TCorvand::CreateDBObjectFactories hands the destination factory to it.
        CreateSessionObjectFactory();
        CreateDBObjectFactories();
        PublishedFactories().SessionObjectFactory = SessionObjectFactory_.get();
        PublishedFactories().UseStandardDateTimeText = UseStandardDateTimeText();
        SessionManager_ = std::make_unique<TSessionManager>();
    } catch (const std::exception& e) {
        ShowExceptionReport(e.what());
        // Every failure during setup is shown to the user and then turned into an AbortException,
        // so the caller only has to handle that one type.
        throw AbortException();
    }
}

int TConvertApp::Run()
{
    const int code = TApp::Run();
    // When this object is the owned instance, the reset destroys it; only the local code may be
    // used after this point.
    if (OwnedInstance().get() == this)
        OwnedInstance().reset();   // frees this object: nothing below may touch it
    return code;
}

// ---- TDBConvertApp

TDBConvertApp::~TDBConvertApp() { FreeDBObjectFactories(); }

TDBConvertApp& TDBConvertApp::DBConvertApp() { return instanceAs<TDBConvertApp>("TDBConvertApp not create."); }

std::string TDBConvertApp::NormaliseDBTypeAlias(const std::string& alias)
{
    static const std::pair<const char*, const char*> aliases[] = {
        {"My", "Mysql"}, {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"}, {"Mdb", "Access"}};
    for (const auto& [shortName, type] : aliases) {
        // Matching is exact and case sensitive; an unknown name is passed through as it is.
        if (alias == shortName)
            return type;
    }
    return alias;
}

void TDBConvertApp::InitSourceDBType()
{
    const std::string name = ConversionName();
    // For the name "PGToMy" the source is "PG", which becomes "Postgres". A name without "To"
    // makes the whole name the source type, because substr runs to npos.
    SourceDBType_ = NormaliseDBTypeAlias(name.substr(0, name.find("To")));
}

void TDBConvertApp::InitDestDBType()
{
    const std::string name = ConversionName();
    const auto to = name.find("To");
    // For "PGToMy" the destination is "My", which becomes "Mysql"; a name without "To" leaves the
    // destination type empty.
    DestDBType_ = NormaliseDBTypeAlias(to == std::string::npos ? std::string() : name.substr(to + 2));
}

void TDBConvertApp::CreateDBObjectFactories()
{
    InitSourceDBType();
    InitDestDBType();
    if (!SourceDBType_.empty())
        SourceDBObjectFactory_ = OwnedDBObjectFactories.emplace_back(std::make_unique<TDBObjectFactory>(SourceDBType_)).get();
    // When source and destination are the same, one factory and one connection serve both sides.
    if (SourceIsDest())
        DestDBObjectFactory_ = SourceDBObjectFactory_;
    else if (!DestDBType_.empty())
        DestDBObjectFactory_ = OwnedDBObjectFactories.emplace_back(std::make_unique<TDBObjectFactory>(DestDBType_)).get();

    auto connectionOf = [](TDBObjectFactory* f) { return f ? &f->GetConnection() : nullptr; };
    // Both convert factories are always created, with a null connection for a side that has no
    // database factory.
    SourceConvertObjectFactory_ = std::make_unique<TDBConvertObjectFactory>(connectionOf(SourceDBObjectFactory_));
    DestConvertObjectFactory_ = std::make_unique<TDBConvertObjectFactory>(connectionOf(DestDBObjectFactory_));

    TPublishedFactories& published = PublishedFactories();
    published.SourceDBObjectFactory = SourceDBObjectFactory_;
    published.DestDBObjectFactory = DestDBObjectFactory_;
    published.SourceConvertObjectFactory = SourceConvertObjectFactory_.get();
    published.DestConvertObjectFactory = DestConvertObjectFactory_.get();
}

void TDBConvertApp::FreeDBObjectFactories()
{
    TPublishedFactories& published = PublishedFactories();
    // The published table is cleared before the owned objects are freed.
    published.SourceDBObjectFactory = published.DestDBObjectFactory = nullptr;
    published.SourceConvertObjectFactory = published.DestConvertObjectFactory = nullptr;
    SourceDBObjectFactory_ = DestDBObjectFactory_ = nullptr;
    OwnedDBObjectFactories.clear();
    SourceConvertObjectFactory_.reset();
    DestConvertObjectFactory_.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption()
{
    return SourceDBObjectFactory_ ? &SourceDBObjectFactory_->GetLogon().GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption()
{
    return DestDBObjectFactory_ ? &DestDBObjectFactory_->GetLogon().GetLogonOption() : nullptr;
}

bool TDBConvertApp::RunCommandLine()
{
    if (TCmdLineProcessor::IsHelpRequest(Args())) {
        std::fputs(TCmdLineProcessor::UsageText(ExeName()).c_str(), stdout);
        ExitCode = 0;
        return true;
    }
    std::unique_ptr<TDBLogonCmdLineDatabase> source, dest;
    if (SourceDBObjectFactory_)
        source = std::make_unique<TDBLogonCmdLineDatabase>(SourceDBObjectFactory_->GetLogon());
    // When the destination factory is the source factory, no second wrapper is made and the
    // processor gets the source wrapper on both sides.
    if (DestDBObjectFactory_ && DestDBObjectFactory_ != SourceDBObjectFactory_)
        dest = std::make_unique<TDBLogonCmdLineDatabase>(DestDBObjectFactory_->GetLogon());

    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(source.get());
    processor.SetDestDatabase(dest ? dest.get() : source.get());
    processor.SetSessionObjectFactory(&SessionObjectFactory());
    // While Execute runs, a stop signal asks the processor to stop; the handler lasts until this
    // function returns.
    const TStopSignals signals([&processor] { processor.Stop(); });
    const bool result = processor.Execute(Args());
    ExitCode = processor.ExitCode();
    return result;
}

namespace {

std::string serverVersionLine(const char* label, TDBObjectFactory* factory)
{
    // A missing factory or a closed connection adds nothing, so the system info lists only live
    // servers.
    if (!factory || !factory->GetConnection().IsOpen())
        return {};
    return std::string("\r\n") + label + factory->GetConnection().ServerVersion();
}

std::string dbInfo(TDBObjectFactory* factory)
{
    if (!factory || !factory->GetConnection().IsOpen())
        return {};
    return "DB Type: " + factory->GetDBType() + "\r\n" + "Version: " + factory->GetConnection().ServerVersion();
}

} // namespace

std::string TDBConvertApp::GetSystemInfo() const
{
    return TApp::GetSystemInfo() + serverVersionLine("Source DB Version: ", SourceDBObjectFactory_) +
           serverVersionLine("Dest DB Version: ", DestDBObjectFactory_);
}

std::string TDBConvertApp::GetSourceDBInfo() const { return dbInfo(SourceDBObjectFactory_); }
std::string TDBConvertApp::GetDestDBInfo() const { return dbInfo(DestDBObjectFactory_); }

// ---- TCorvand

void TCorvand::SetWindowRun(TWindowRun run) { WindowRun = std::move(run); }

void TCorvand::RunGUI()
{
    // Without a registered window run the build cannot show a window; this is reported on stderr
    // and the exit code is 2.
    if (!WindowRun) {
        std::fprintf(stderr, "%s: this build has no window; see %s --help for the command line\n", ExeName().c_str(),
                     ExeName().c_str());
        ExitCode = 2;
        return;
    }
    ExitCode = WindowRun(*this);
}

void TCorvand::CreateSessionObjectFactory()
{
    SessionObjectFactory_ = std::make_unique<TCorvandSessionObjectFactory>();
}

void TCorvand::CreateDBObjectFactories()
{
    TDBConvertApp::CreateDBObjectFactories();
    // Only a TCorvandSessionObjectFactory is told about the destination; any other session factory
    // is left unchanged.
    if (auto* factory = dynamic_cast<TCorvandSessionObjectFactory*>(SessionObjectFactory_.get()))
        factory->SetDestDatabase(DestDBObjectFactory());
}

bool TCorvand::RunCommandLine()
{
    // An argument counts as a preview request when it starts with "preview=" in any letter case; a
    // help request still wins and goes to the normal run.
    const bool preview = std::any_of(Args().begin(), Args().end(),
                                     [](const std::string& arg) { return LowerAscii(arg).rfind("preview=", 0) == 0; });
    if (!preview || TCmdLineProcessor::IsHelpRequest(Args()))
        return TDBConvertApp::RunCommandLine();
    ExitCode = RunPreview(Args(), std::cout, std::cerr);
    return ExitCode == 0;
}

} // namespace tarnwick
