#pragma once
// The main window: logon and logoff, the commands of the menus and the tool
// bar, the database's object tree on the left and the child windows as tabs
// on the right. Database work runs on one worker (TBackgroundWork); commands
// that would touch the connection meanwhile are disabled, and the status bar
// shows a busy indicator with Stop.
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace tarnwick {

class TBackgroundWork;
class TDBConvertFormManager;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TMDIPager;
class TNewTableCreator;
class TStartTaskDlg;
class TWorkspace;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The factory of the destination database (not owned) must outlive the window.
    explicit TMainForm(TDBObjectFactory& destFactory, QWidget* parent = nullptr);
    ~TMainForm() override;

    TDBFacade& Facade() const { return *DBFacade; }
    TDBConvertFormManager& FormManager() const { return *Forms; }
    TDBObjectView& ObjectView() const { return *Objects; }
    TNewTableCreator& TableCreator() const { return *Tables; }
    TBackgroundWork& Work() const { return *DBWork; }
    bool LoggedOn() const { return LoggedOn_; }

    // The commands, for the start page and the tree's menu.
    void Logon();
    void Logoff();
    void ShowStartPage();
    void ViewTableData();

signals:
    // The logon dialog has closed and the window's state follows it.
    void logonFinished(bool connected);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateLayout();
    void SetCommandState(bool loggedOn);
    void BusyChanged(bool busy);
    void OpenSqlFile();
    void OpenWorkspace();
    void SaveWorkspace();
    void ShowDatabaseInformation();
    void ShowLog();
    void ShowSettings();
    void OpenExceptionFile();
    void ArrangeTabs();
    QAction* NewAction(const char* name, const QString& text, const std::function<void()>& run);

    TDBObjectFactory& DestFactory;
    TBackgroundWork* DBWork;
    QTabWidget* pgcChild = nullptr;
    QLabel* lblSchema = nullptr;
    QComboBox* cbbSchema = nullptr;
    QTreeView* tvDB = nullptr;
    QMenu* TreeMenu = nullptr;
    QProgressBar* BusyBar = nullptr;
    QToolButton* StopButton = nullptr;
    QLabel* StatusText = nullptr;
    TMDIPager* Pager = nullptr;
    std::unique_ptr<TDBConvertFormManager> Forms;
    std::unique_ptr<TWorkspace> Workspace;
    TDBObjectView* Objects = nullptr;
    TDBFacade* DBFacade = nullptr;
    TNewTableCreator* Tables = nullptr;
    TStartTaskDlg* StartPage = nullptr;
    bool LoggedOn_ = false;
    bool FirstShown = false;
    bool StartPageShown = false;
    // Read once per run, as the program starts.
    bool ShowStartPageOnStart = true;

    QAction* actLogon = nullptr;
    QAction* actLogoff = nullptr;
    QAction* act1To1 = nullptr;
    QAction* actNTo1 = nullptr;
    QAction* actOpen1To1Session = nullptr;
    QAction* actOpenNTo1Session = nullptr;
    QAction* actQuery = nullptr;
    QAction* actOpenSql = nullptr;
    QAction* actCreateBatchFile = nullptr;
    QAction* actOpenWorkspace = nullptr;
    QAction* actSaveWorkspace = nullptr;
    QAction* actViewTableData = nullptr;
    QAction* actExit = nullptr;
    QAction* actDBInfo = nullptr;
    QAction* actScheduledTasks = nullptr;
    QAction* actSettings = nullptr;
    QAction* actSelectTask = nullptr;
    QAction* actArrange = nullptr;
    QAction* actCascade = nullptr;
    QAction* actCloseWindow = nullptr;
    QAction* actMinimizeAll = nullptr;
    QAction* actTileHorizontal = nullptr;
    QAction* actTileVertical = nullptr;
    QAction* actContent = nullptr;
    QAction* actShowLog = nullptr;
    QAction* actOpenExceptionFile = nullptr;
    QAction* actHomepage = nullptr;
    QAction* actSupportEmail = nullptr;
    QAction* actCheckUpdate = nullptr;
    QAction* actAbout = nullptr;
};

} // namespace tarnwick
