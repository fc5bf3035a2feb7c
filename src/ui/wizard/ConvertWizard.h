#pragma once
// The import wizards: a row of step dialogs over one session. The wizard owns
// the session, the page packages, the controllers (view configuration) and
// its step dialogs; exactly one step is visible at a time. It is shown with
// ShowWizard (or LoadSessionFile) and deletes itself once its steps have
// closed, after `finished`.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

class TConvertSession;
class TConvertSessionSaveLoadAgent;
class TConvertSessionViewConfiguration;
class TConvertSessionExecuteController;
class TConvertUIPackage;
class TCorvandSessionObjectFactory;
class TBackgroundWork;
class TCatalogueReads;
class TDBObjectFactory;
class TDBSchemaSource;
class TOpenJsonDlg;
class TOpenUrlDlg;
class TOpenFolderDlg;
class TOutputDlg;
class TPreviewSummaryDlg;
class TSetTableDlg;
class TTableDestController;
class TWizardDlg;

class TConvertWizard : public QObject {
    Q_OBJECT
public:
    ~TConvertWizard() override;

    // Shows the first step and returns.
    void ShowWizard();
    // Reads a saved session on a worker and returns at once; then fills the
    // pages and opens it at its summary. A file that cannot be loaded is
    // shown and the wizard ends (after `finished`).
    void LoadSessionFile(const std::string& fileName);
    // The session is being read (or waits for the connection to be read
    // with); its steps are not shown yet.
    bool Opening() const;
    // The wizard's own connection is opening on a worker; the target step waits.
    bool Connecting() const { return Connector != nullptr; }
    // The target step reads the catalogue on a worker; its choices wait.
    bool Reading() const;

    TConvertSession& Session() const { return *Session_; }
    TConvertSessionViewConfiguration& Configuration() const { return *Config; }
    const std::vector<TWizardDlg*>& Steps() const { return Dialogs; }
    TPreviewSummaryDlg* SummaryDialog() const { return Summary; }
    TOutputDlg* ConvertDialog() const { return Convert; }
    // The database side the wizard reads and loads through; null when its
    // destination has no logon.
    TDBObjectFactory* Database() const { return OwnDest.get(); }

    // "View" on the convert step: shows the destination table's rows (the
    // main window opens them in a SQL window); nothing when unset.
    std::function<void(const std::string& schema, const std::string& table)> OnViewTable;

signals:
    // Every step has closed; the wizard deletes itself next.
    void finished();

protected:
    // `parent` is the window the steps belong to; `dest` the destination
    // database (not owned), which must outlive the wizard. A destination
    // database with a logon is not used itself: the wizard works through a
    // connection of its own with the same settings, so that its reads and its
    // run never meet the main window's on one connection.
    TConvertWizard(const std::string& convertType, const std::string& storeKind, TDBSchemaSource* dest,
                   QWidget* parent);
    // Builds everything in order; called by the concrete wizard's constructor.
    void Create();

    virtual void CreateSourceDialogs() = 0;
    virtual void FillSteps() = 0;
    virtual void BindPackages() = 0;
    virtual void TargetNext();
    virtual void ShowLoadedSession();

    // Appends a step; its Back and closing notices go to the wizard.
    template <class Dialog, class... Args>
    Dialog* AddStep(Args&&... args);
    void GoTo(TWizardDlg* from, TWizardDlg* to);
    void Back(TWizardDlg* from);
    // Runs a step handler; a failure is shown and the step stays.
    void Guarded(const std::function<void()>& handler);

    QWidget* Parent;
    // The wizard's own database side (null when the destination has no logon);
    // it goes last, after everything that reads through it. The worker opening
    // its connection shares it, so that a wizard closed meanwhile need not wait.
    std::shared_ptr<TDBObjectFactory> OwnDest;
    // Whether OwnDest is to be connected (the destination database was).
    bool ConnectOwn = false;
    TDBSchemaSource* Dest;
    std::unique_ptr<TCorvandSessionObjectFactory> Factory;
    std::unique_ptr<TConvertSession> Session_;
    std::unique_ptr<TConvertUIPackage> Package;
    std::unique_ptr<TConvertSessionViewConfiguration> Config;
    std::unique_ptr<TConvertSessionSaveLoadAgent> Agent;
    std::vector<TWizardDlg*> Dialogs;   // owned, in step order
    TSetTableDlg* Target = nullptr;
    TPreviewSummaryDlg* Summary = nullptr;
    TOutputDlg* Convert = nullptr;
    QStringList StepTexts;
    bool Closing = false;
    // The source is a set of files (the N-to-1 wizard).
    bool SetSource = false;
    // Reads the session file; the GUI thread keeps away from the session meanwhile.
    std::unique_ptr<TBackgroundWork> Loader;

private:
    struct TOpened;
    // Opens OwnDest's connection and reads the target step's catalogue on a
    // worker; the step waits meanwhile.
    void Connect();
    void ConnectEnded(const TOpened& opened, const QString& error);
    void ReadSessionFile(const std::string& fileName);
    TTableDestController& TableDest() const;
    void AfterReads(const std::function<void()>& then);

    // Next on the target step once the chosen table is described.
    void TargetGoOn();
    void SummaryNext();
    void CloseAll(TWizardDlg* closed);
    void SessionRead(const QString& error);
    TConvertSessionExecuteController& Executer() const;

    // Not owned: it ends itself once the open has ended, also after the wizard.
    TBackgroundWork* Connector = nullptr;
    // A session file to read once the connection is open.
    std::string PendingSession;
    // The target step's catalogue reads; null without a database side.
    TCatalogueReads* Reads = nullptr;
    // Next on the summary waits for those reads.
    bool RunWaiting = false;
};

// One JSON file into one table.
class T1To1Wizard : public TConvertWizard {
    Q_OBJECT
public:
    // `storeKind` "File" or "Url".
    T1To1Wizard(const std::string& storeKind, TDBSchemaSource* dest, QWidget* parent);
    TOpenJsonDlg* SourceDialog() const { return Source; }
    // The URL step; null for a file source.
    TOpenUrlDlg* UrlDialog() const { return Url; }

protected:
    void CreateSourceDialogs() override;
    void FillSteps() override;
    void BindPackages() override;
    void ShowLoadedSession() override;

private:
    void UrlNext();

    TOpenUrlDlg* Url = nullptr;
    TOpenJsonDlg* Source = nullptr;
};

// All matching files of a folder into one table.
class TNTo1Wizard : public TConvertWizard {
    Q_OBJECT
public:
    TNTo1Wizard(TDBSchemaSource* dest, QWidget* parent);
    TOpenFolderDlg* FolderDialog() const { return Folder; }
    TOpenJsonDlg* ConfigDialog() const { return Config_; }

protected:
    void CreateSourceDialogs() override;
    void FillSteps() override;
    void BindPackages() override;

private:
    void FolderNext();

    TOpenFolderDlg* Folder = nullptr;
    TOpenJsonDlg* Config_ = nullptr;
};

// The source store kind ("SourceStoreType") a saved session file names; "File" when it names none.
std::string SessionStoreKind(const std::string& fileName);

} // namespace tarnwick
