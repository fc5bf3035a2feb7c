#pragma once
// The application object: exactly one per process, built as a chain of classes
// that each add one layer (run decision and logs; session factory and manager;
// database factories and the command-line run; the JSON source and the
// window). TTarnwick (Tarnwick.h) is the concrete class.
//
// Everything here runs on the main thread.
#include "convert/ConvertObjectFactory.h"
#include "convert/DBObjectFactory.h"
#include "convert/SessionObjectFactory.h"
#include "log/Log.h"
#include "session/SessionManager.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDBLogonOption;

class TApp {
public:
    virtual ~TApp();

    // Recorded by the entry point before the instance is made.
    static void SetCommandLine(int argc, const char* const* argv);

    // The single instance; raises "TApp not create." when there is none.
    static TApp& Instance();
    static bool HasInstance();
    // True when the instance exists and runs windowed.
    static bool IsGUIMode();

    virtual bool IsCommandLine() const { return !Args_.empty(); }
    // Runs the command line or the window and returns the process exit code:
    // 0 success, 1 partly converted, 2 failed (see the command-line usage text).
    virtual int Run();
    // True on success.
    virtual bool RunCommandLine() { return false; }
    virtual void RunGUI() = 0;
    // Operating system, language and decimal separator, for an exception report.
    virtual std::string GetSystemInfo() const;

    // The last word on an exception that reached the window's message loop.
    void HandleException(const std::exception& error);

    // How an exception report is shown in a windowed run (the window installs
    // a message box); without one it goes to standard error. Empty restores that.
    static void SetExceptionReport(std::function<void(const std::string&)> report);

    // The executable's file name without its folder.
    const std::string& ExeName() const { return ExeName_; }
    const std::vector<std::string>& Args() const { return Args_; }
    bool GUIMode() const { return GUIMode_; }

protected:
    // Raises a silent AbortException when an instance already exists.
    TApp();

    virtual void StartUpdateCheck() {}
    // A plain report of the message (there is no report dialog).
    virtual void ShowExceptionReport(const std::string& message);
    // The windowed run's logs: "exception.log" in the app-data folder named after
    // the executable, and the error memory log. Raises "Cannot create "<folder>""
    // when the folder cannot be made.
    void InitLogs();
    void FreeLogs();

    // The instance made by TTarnwick::Instance, which frees itself after Run.
    static std::unique_ptr<TApp>& OwnedInstance();

    int ExitCode = 0;

private:
    std::string ExeName_;
    std::vector<std::string> Args_;
    bool GUIMode_ = false;
    std::unique_ptr<TFileLogAppender> ExceptionLog;
    std::unique_ptr<TMemoryLogAppender> ErrorMemoryLog;
};

class TConvertApp : public TApp {
public:
    ~TConvertApp() override;

    // The instance as a TConvertApp; raises "TConvertApp not create." when there is none.
    static TConvertApp& ConvertApp();

    // The inherited run, then the instance frees itself when it owns itself.
    int Run() override;

    virtual void CreateDBObjectFactories() = 0;
    virtual void FreeDBObjectFactories() = 0;
    virtual void CreateSessionObjectFactory() = 0;
    virtual bool UseStandardDateTimeText() const { return false; }
    virtual TDBLogonOption* GetSourceLogonOption() = 0;
    virtual TDBLogonOption* GetDestLogonOption() = 0;

    TConvertSessionObjectFactory& SessionObjectFactory() const { return *SessionObjectFactory_; }
    TSessionManager& SessionManager() const { return *SessionManager_; }

    // Builds the factories and the session manager. Runs once the object is
    // complete (the factories come from overridden operations); any failure is
    // reported and ends in a silent abort.
    void Initialize();

protected:
    TConvertApp() = default;

    std::unique_ptr<TConvertSessionObjectFactory> SessionObjectFactory_;
    std::unique_ptr<TSessionManager> SessionManager_;
};

class TDBConvertApp : public TConvertApp {
public:
    ~TDBConvertApp() override;

    // The instance as a TDBConvertApp; raises "TDBConvertApp not create." when there is none.
    static TDBConvertApp& DBConvertApp();

    // "My" gives "Mysql", "Ora" "Oracle", "PG" "Postgres", "Sql" "MsSql", "Mdb"
    // "Access"; anything else unchanged (exact comparison).
    static std::string NormaliseDBTypeAlias(const std::string& alias);

    bool RunCommandLine() override;
    std::string GetSystemInfo() const override;
    void CreateDBObjectFactories() override;
    void FreeDBObjectFactories() override;
    TDBLogonOption* GetSourceLogonOption() override;
    TDBLogonOption* GetDestLogonOption() override;

    virtual void InitSourceDBType();
    virtual void InitDestDBType();
    virtual bool SourceIsDest() const { return false; }
    // The conversion the final class makes: source type + "To" + destination type.
    virtual std::string ConversionName() const = 0;

    // "DB Type: <type>\r\nVersion: <server version>" when the side is connected, else empty.
    std::string GetSourceDBInfo() const;
    std::string GetDestDBInfo() const;

    const std::string& SourceDBType() const { return SourceDBType_; }
    const std::string& DestDBType() const { return DestDBType_; }
    TDBObjectFactory* SourceDBObjectFactory() const { return SourceDBObjectFactory_; }
    TDBObjectFactory* DestDBObjectFactory() const { return DestDBObjectFactory_; }
    TDBConvertObjectFactory& SourceConvertObjectFactory() const { return *SourceConvertObjectFactory_; }
    TDBConvertObjectFactory& DestConvertObjectFactory() const { return *DestConvertObjectFactory_; }

protected:
    TDBConvertApp() = default;

    std::string SourceDBType_;
    std::string DestDBType_;

private:
    // The database factories the object owns; SourceDBObjectFactory_ and
    // DestDBObjectFactory_ point into them (one object when SourceIsDest).
    std::vector<std::unique_ptr<TDBObjectFactory>> OwnedDBObjectFactories;
    TDBObjectFactory* SourceDBObjectFactory_ = nullptr;
    TDBObjectFactory* DestDBObjectFactory_ = nullptr;
    std::unique_ptr<TDBConvertObjectFactory> SourceConvertObjectFactory_;
    std::unique_ptr<TDBConvertObjectFactory> DestConvertObjectFactory_;
};

// JSON files into PostgreSQL: no source database; the window.
class TCorvand : public TDBConvertApp {
public:
    // The windowed run lives in the window library, which only the executable
    // links; it installs itself here and returns the exit code. Without one,
    // RunGUI says the program was built without its window and ends with 2.
    using TWindowRun = std::function<int(TCorvand&)>;
    static void SetWindowRun(TWindowRun run);

    void RunGUI() override;
    void CreateSessionObjectFactory() override;
    // The database factories, then the session factory's table destinations
    // bound to the destination database.
    void CreateDBObjectFactories() override;
    // A JSON source needs no database.
    void InitSourceDBType() override { SourceDBType_.clear(); }
    // "preview=FILE ..." shows what a file gives, as CSV on standard output,
    // without a database; anything else is a session run.
    bool RunCommandLine() override;

protected:
    TCorvand() = default;
};

} // namespace tarnwick
