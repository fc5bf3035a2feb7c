/*
 * The application's main window puts a schema tree on the left and a tab strip of child windows on
 * the right, driven by menus, a toolbar and a status bar. The constructor creates the actions
 * before the layout, menus and toolbar, because all three reuse them. It then builds the pager,
 * form manager, workspace, object view and table creator over the layout's widgets. Database work
 * runs on one TBackgroundWork, whose busyChanged shows the busy bar and the Stop button and
 * recomputes which commands are enabled. Logon fills the object view and Logoff clears it, and
 * both do nothing while the worker is busy.
 */
#include "ui/main/MainForm.h"

#include "app/App.h"
#include "batch/BatchFileCreateDlg.h"
#include "batch/TaskListDlg.h"
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "convert/DBObjectFactory.h"
#include "dbschema/DBDictionary.h"
#include "log/Log.h"
#include "platform/Folders.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/main/DBFacade.h"
#include "ui/main/DBInfoDlg.h"
#include "ui/main/DBObjectView.h"
#include "ui/framework/LogForm.h"
#include "ui/main/FormManager.h"
#include "ui/main/LoadOptionDlg.h"
#include "ui/main/MainMessages.h"
#include "ui/main/StartTaskDlg.h"
#include "ui/tablecreate/NewTableCreator.h"
#include "ui/wizard/SessionSaveLoadAgent.h"
#include "ui/wizard/WizardStart.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {
namespace {

const QString kTitle = QStringLiteral("Tarnwick");
const QString kNotLoggedOnTitle = QStringLiteral("Tarnwick -- Not Logged On");

// Without a TApp instance the folder name falls back to "tarnwick". OpenExceptionFile uses this
// name in its path.
QString AppFolderName()
{
    return TApp::HasInstance() ? QString::fromStdString(TApp::Instance().ExeName()) : QStringLiteral("tarnwick");
}

// The wizard's "View": the table's rows in a SQL window.
TViewTable ViewTableHook(TMainForm& form, TDBObjectFactory& factory)
{
    // The hook captures the window and the factory by reference, so it may be used only while both
    // live. It asks the dictionary for a select-all statement and opens that statement in a SQL
    // window.
    return [&form, &factory](const std::string& schema, const std::string& table) {
        form.FormManager().ShowSql(QString::fromStdString(factory.GetDictionary().GetSelectAllSql(schema, table)));
    };
}

} // namespace

TMainForm::TMainForm(TDBObjectFactory& destFactory, QWidget* parent)
    : QMainWindow(parent), DestFactory(destFactory), DBWork(new TBackgroundWork(this))
{
    setObjectName(QStringLiteral("MainForm"));
    // The start-page setting is read once, here. Logon consults it later.
    ShowStartPageOnStart = TStartPageSetting::ShowOnStart();
    // The actions must exist first: CreateLayout puts two of them into the tree menu, and
    // CreateMenus and CreateToolBar place them all.
    CreateActions();
    CreateLayout();
    CreateMenus();
    CreateToolBar();
    // The pager needs pgcChild, and the object view needs tvDB, lblSchema, cbbSchema and TreeMenu.
    // All of these come from CreateLayout, so these lines must follow it.
    Pager = new TMDIPager(pgcChild);
    Forms = std::make_unique<TDBConvertFormManager>(*Pager, &DestFactory);
    Workspace = std::make_unique<TWorkspace>(*Forms);
    Objects = new TDBObjectView(tvDB, lblSchema, cbbSchema, TreeMenu, *DBWork);
    DBFacade = new TDBFacade(DestFactory, this);
    connect(Objects, &TDBObjectView::viewDataRequested, this, &TMainForm::ViewTableData);
    Tables = new TNewTableCreator(DestFactory, WorkRunner(*DBWork), this);
    Tables->setParent(this);
    connect(Objects, &TDBObjectView::createTableRequested, this,
            [this] { Tables->CreateTable(Objects->CurrentSchema()); });
    connect(Objects, &TDBObjectView::viewTableStructRequested, this,
            [this] { Tables->ShowTableStruct(Objects->CurrentSchema(), Objects->SelectedTable()); });
    // A newly created table shows up in the tree without a manual refresh.
    connect(Tables, &TNewTableCreator::tableCreated, Objects, &TDBObjectView::Refresh);
    connect(DBWork, &TBackgroundWork::busyChanged, this, &TMainForm::BusyChanged);
    // A wizard's "Save && Make Batch File": the batch file loads into this window's database.
    SetMakeBatchFileHook([this](const std::string& sessionFile) {
        OpenBatchFileDialog(this, nullptr, &DestFactory.GetLogon().GetLogonOption(), sessionFile);
    });
    // The window starts logged off. Logon is enabled, and the commands that need a connection are
    // not.
    SetCommandState(false);
    setWindowTitle(kTitle);
    resize(1000, 640);
}

TMainForm::~TMainForm()
{
    // The hook captures this, so it is cleared before the window goes.
    SetMakeBatchFileHook(nullptr);
    // The worker may still read the catalogue: let it end before the view goes.
    DBWork->RequestStop();
    // Deleting the worker here removes it from the window's children, so Qt does not delete it a
    // second time later. Nulling the pointer marks it gone.
    delete DBWork;
    DBWork = nullptr;
}

QAction* TMainForm::NewAction(const char* name, const QString& text, const std::function<void()>& run)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    // Every command runs inside this handler. A std::exception is logged and shown in an error box
    // instead of escaping into the event loop. Other exception types are not caught.
    connect(action, &QAction::triggered, this, [this, run] {
        try {
            run();
        } catch (const std::exception& e) {
            TLog::Global().Error(e.what());
            mainui::ShowError(this, QString::fromUtf8(e.what()));
        }
    });
    return action;
}

void TMainForm::CreateActions()
{
    QStyle* look = style();
    actLogon = NewAction("actLogon", QStringLiteral("Logon"), [this] { Logon(); });
    actLogon->setIcon(look->standardIcon(QStyle::SP_DialogYesButton));
    actLogoff = NewAction("actLogoff", QStringLiteral("Logoff"), [this] { Logoff(); });
    actLogoff->setIcon(look->standardIcon(QStyle::SP_DialogNoButton));
    act1To1 = NewAction("act1To1", QStringLiteral("Import 1 File to 1 Table"),
                        [this] { StartImport1To1(this, &DestFactory, ViewTableHook(*this, DestFactory)); });
    act1To1->setIcon(look->standardIcon(QStyle::SP_FileIcon));
    actNTo1 = NewAction("actNTo1", QStringLiteral("Import N Files to 1 Table"),
                        [this] { StartImportNTo1(this, &DestFactory, ViewTableHook(*this, DestFactory)); });
    actNTo1->setIcon(look->standardIcon(QStyle::SP_DirIcon));
    actOpen1To1Session = NewAction("actOpen1To1Session", QStringLiteral("Open 1 To 1 Session"),
                                   [this] { OpenSession1To1(this, &DestFactory, ViewTableHook(*this, DestFactory)); });
    actOpen1To1Session->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    actOpenNTo1Session = NewAction("actOpenNTo1Session", QStringLiteral("Open N To 1 Session"),
                                   [this] { OpenSessionNTo1(this, &DestFactory, ViewTableHook(*this, DestFactory)); });
    actOpenNTo1Session->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    actQuery = NewAction("actQuery", QStringLiteral("Sql Query"), [this] { Forms->NewSqlWindow(); });
    actQuery->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
    actOpenSql = NewAction("actOpenSql", QStringLiteral("Open Sql File"), [this] { OpenSqlFile(); });
    actCreateBatchFile = NewAction("actCreateBatchFile", QStringLiteral("Create Batch File"),
                                   [this] { OpenBatchFileDialog(this, nullptr, &DestFactory.GetLogon().GetLogonOption()); });
    actOpenWorkspace = NewAction("actOpenWorkspace", QStringLiteral("Open Workspace"), [this] { OpenWorkspace(); });
    actSaveWorkspace = NewAction("actSaveWorkspace", QStringLiteral("Save Workspace"), [this] { SaveWorkspace(); });
    actViewTableData = NewAction("actViewTableData", QStringLiteral("View Table Data"), [this] { ViewTableData(); });
    actExit = NewAction("actExit", QStringLiteral("Exit"), [this] { close(); });
    actDBInfo = NewAction("actDBInfo", QStringLiteral("Database Information"), [this] { ShowDatabaseInformation(); });
    actScheduledTasks = NewAction("actScheduledTasks", QStringLiteral("Scheduled Tasks"),
                                  [this] { OpenTaskList(this); });
    actSettings = NewAction("actSettings", QStringLiteral("Settings"), [this] { ShowSettings(); });
    actSelectTask = NewAction("actSelectTask", QStringLiteral("Select Task"), [this] { ShowStartPage(); });
    actSelectTask->setIcon(look->standardIcon(QStyle::SP_DesktopIcon));

    // The child windows are tabs: the window items act on the tab strip.
    actArrange = NewAction("actArrange", QStringLiteral("Arrange"), [this] { ArrangeTabs(); });
    // Cascade steps to the next tab and wraps around. With 3 tabs and index 2 current, (2 + 1) % 3
    // selects 0. With no current tab, -1 + 1 selects 0.
    actCascade = NewAction("actCascade", QStringLiteral("Cascade"), [this] {
        if (Pager->Count() > 0)
            Pager->Activate((pgcChild->currentIndex() + 1) % Pager->Count());
    });
    actCloseWindow = NewAction("actCloseWindow", QStringLiteral("Close"),
                               [this] { Pager->CloseTab(pgcChild->currentIndex()); });
    actMinimizeAll = NewAction("actMinimizeAll", QStringLiteral("Minimize All"), [this] { showMinimized(); });
    // The two Tile items only move the tab strip, to the top or to the left side.
    actTileHorizontal = NewAction("actTileHorizontal", QStringLiteral("Tile Horizontally"),
                                  [this] { pgcChild->setTabPosition(QTabWidget::North); });
    actTileVertical = NewAction("actTileVertical", QStringLiteral("Tile Vertically"),
                                [this] { pgcChild->setTabPosition(QTabWidget::West); });

    const auto about = [this](const QString& title, const QString& text) {
        return [this, title, text] { mainui::ShowInfo(this, text, title); };
    };
    const QString aboutText = QStringLiteral("Tarnwick %1\nLoads JSON files into PostgreSQL tables.").arg(QStringLiteral("0.1.0"));
    actContent = NewAction("actContent", QStringLiteral("Content"),
                           about(QStringLiteral("Content"), aboutText + "\nSee README.md and docs/ beside the program for help."));
    actShowLog = NewAction("actShowLog", QStringLiteral("Show Log"), [this] { ShowLog(); });
    actOpenExceptionFile = NewAction("actOpenExceptionFile", QStringLiteral("Open Exception File"),
                                     [this] { OpenExceptionFile(); });
    actHomepage = NewAction("actHomepage", QStringLiteral("Homepage"), about(QStringLiteral("Homepage"), aboutText));
    actSupportEmail = NewAction("actSupportEmail", QStringLiteral("Support Email"),
                                about(QStringLiteral("Support Email"), aboutText));
    actCheckUpdate = NewAction("actCheckUpdate", QStringLiteral("Check Update"),
                               about(QStringLiteral("Check Update"), aboutText + "\nThis is the version you run."));
    actAbout = NewAction("actAbout", QStringLiteral("About Tarnwick"), about(QStringLiteral("About Tarnwick"), aboutText));
}

void TMainForm::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addActions({act1To1, actNTo1});
    file->addSeparator();
    file->addActions({actQuery, actOpenSql});
    file->addSeparator();
    file->addActions({actOpen1To1Session, actOpenNTo1Session});
    file->addSeparator();
    file->addActions({actOpenWorkspace, actSaveWorkspace});
    file->addSeparator();
    file->addAction(actExit);
    QMenu* database = menuBar()->addMenu(QStringLiteral("&Database"));
    database->setObjectName(QStringLiteral("mnuDatabase"));
    database->addActions({actLogon, actLogoff});
    database->addSeparator();
    database->addAction(actDBInfo);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    tools->addActions({actCreateBatchFile, actScheduledTasks});
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    options->addAction(actSettings);
    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    window->addActions({actArrange, actCascade, actCloseWindow, actMinimizeAll, actTileHorizontal, actTileVertical});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addActions({actContent, actShowLog, actOpenExceptionFile});
    help->addSeparator();
    help->addActions({actHomepage, actSupportEmail, actCheckUpdate});
    help->addSeparator();
    help->addAction(actAbout);
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addActions({actLogon, actLogoff});
    bar->addSeparator();

    // Clicking the button runs the first command. Its arrow opens a menu holding both commands.
    auto dropDown = [this, bar](const char* name, const QString& text, QAction* first, QAction* second) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        auto* menu = new QMenu(button);
        menu->addActions({first, second});
        button->setMenu(menu);
        button->setDefaultAction(first);
        // The button keeps its own caption while it runs the first command.
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // setDefaultAction copies the action's text onto the button whenever the action changes,
        // for example when it is enabled or disabled. This puts the button's own caption back each
        // time.
        connect(first, &QAction::changed, button, [button, text] { button->setText(text); });
        bar->addWidget(button);
    };
    dropDown("btnImportJson", QStringLiteral("Import JSON"), act1To1, actNTo1);
    bar->addAction(actQuery);
    dropDown("btnOpenSession", QStringLiteral("Open Session"), actOpen1To1Session, actOpenNTo1Session);
    bar->addSeparator();
    bar->addAction(actSelectTask);
}

void TMainForm::CreateLayout()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splMain"));
    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("pnlLeft"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 0, 4);
    lblSchema = new QLabel(QStringLiteral("Schema"), left);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(left);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    lblSchema->setBuddy(cbbSchema);
    tvDB = new QTreeView(left);
    tvDB->setObjectName(QStringLiteral("tvDB"));
    auto* schemaRow = new QHBoxLayout;
    schemaRow->addWidget(lblSchema);
    schemaRow->addWidget(cbbSchema, 1);
    leftLayout->addLayout(schemaRow);
    leftLayout->addWidget(tvDB, 1);

    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("pnlChild"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 4, 4);
    pgcChild = new QTabWidget(right);
    pgcChild->setObjectName(QStringLiteral("pgcChild"));
    rightLayout->addWidget(pgcChild);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The initial widths are 240 and 760. The stretch factors give all later growth to the right
    // side.
    splitter->setSizes({240, 760});
    setCentralWidget(splitter);

    // This menu starts with the two import commands. The object view puts its own five items above
    // them.
    TreeMenu = new QMenu(tvDB);
    TreeMenu->setObjectName(QStringLiteral("pmTree"));
    TreeMenu->addActions({act1To1, actNTo1});

    StatusText = new QLabel(statusBar());
    StatusText->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(StatusText, 1);
    BusyBar = new QProgressBar(statusBar());
    BusyBar->setObjectName(QStringLiteral("prgBusy"));
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    BusyBar->setRange(0, 0);
    BusyBar->setMaximumWidth(120);
    BusyBar->setVisible(false);
    statusBar()->addPermanentWidget(BusyBar);
    StopButton = new QToolButton(statusBar());
    StopButton->setObjectName(QStringLiteral("btnStop"));
    StopButton->setText(QStringLiteral("Stop"));
    StopButton->setVisible(false);
    // Stop only asks the worker to stop. It does not wait for the work to end.
    connect(StopButton, &QToolButton::clicked, this, [this] { DBWork->RequestStop(); });
    statusBar()->addPermanentWidget(StopButton);
}

void TMainForm::SetCommandState(bool loggedOn)
{
    LoggedOn_ = loggedOn;
    // The busy flag is read at each call, so BusyChanged can rerun this method to bring the
    // actions up to date.
    const bool busy = DBWork->Busy();
    actLogon->setEnabled(!loggedOn && !busy);
    // The loop sets each listed command from loggedOn alone. The next line then overrides Logoff,
    // so the order matters. For example, logged on and busy gives Logon off, Logoff off, the
    // listed commands on and DBInfo off.
    for (QAction* action : {actLogoff, actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1, actNTo1,
                            actOpenWorkspace, actSaveWorkspace, actCreateBatchFile, actSelectTask})
        action->setEnabled(loggedOn);
    actLogoff->setEnabled(loggedOn && !busy);
    actDBInfo->setEnabled(!busy);
    // The status bar shows the logon's name while logged on and nothing otherwise.
    StatusText->setText(loggedOn ? QString::fromStdString(DestFactory.GetLogon().GetLogonName()) : QString());
}

void TMainForm::BusyChanged(bool busy)
{
    BusyBar->setVisible(busy);
    StopButton->setVisible(busy);
    // LoggedOn_ keeps the last logon state, so a change in busy state alone does not alter it.
    SetCommandState(LoggedOn_);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show triggers the automatic logon. Later shows, such as a restore from
    // minimised, do not.
    if (FirstShown)
        return;
    FirstShown = true;
    // After the window is on the screen, so the logon dialog sits over it.
    QTimer::singleShot(0, this, [this] {
        // If the connection is already open, no logon dialog appears.
        if (!DBFacade->IsConnected())
            Logon();
    });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // If any child window refuses to close, the main window stays open too. Otherwise the worker
    // is asked to stop before the window closes.
    if (!Pager->CloseAll()) {
        event->ignore();
        return;
    }
    DBWork->RequestStop();
    QMainWindow::closeEvent(event);
}

void TMainForm::Logon()
{
    // Nothing happens while the worker is busy. Logoff has the same guard.
    if (DBWork->Busy())
        return;
    DBFacade->LogOn([this](bool connected) {
        if (connected) {
            SetCommandState(true);
            setWindowTitle(kTitle);
            Objects->Fill(DestFactory);
            // The start page opens after the first successful logon of this window only, and only
            // when the setting asks for it.
            if (ShowStartPageOnStart && !StartPageShown) {
                StartPageShown = true;
                ShowStartPage();
            }
        } else {
            // The logon closed the connection before the dialog opened.
            SetCommandState(false);
            Objects->Clear();
            setWindowTitle(kNotLoggedOnTitle);
        }
        emit logonFinished(connected);
    });
}

void TMainForm::Logoff()
{
    if (DBWork->Busy())
        return;
    // If LogOff returns false, the window stays in its logged-on state.
    if (!DBFacade->LogOff())
        return;
    SetCommandState(false);
    Objects->Clear();
    setWindowTitle(kNotLoggedOnTitle);
    // The result is not checked, so child windows that refuse to close stay open after the logoff.
    Forms->CloseAll();
}

void TMainForm::ShowStartPage()
{
    // The start page is built once and connected once. Each later call only reloads it and shows
    // it again.
    if (!StartPage) {
        StartPage = new TStartTaskDlg(this);
        connect(StartPage, &TStartTaskDlg::wizard1To1, act1To1, &QAction::trigger);
        connect(StartPage, &TStartTaskDlg::wizardNTo1, actNTo1, &QAction::trigger);
        connect(StartPage, &TStartTaskDlg::openSession1To1, this, [this](const QString& file) {
            OpenSession1To1(this, &DestFactory, ViewTableHook(*this, DestFactory), file);
        });
        connect(StartPage, &TStartTaskDlg::openSessionNTo1, this, [this](const QString& file) {
            OpenSessionNTo1(this, &DestFactory, ViewTableHook(*this, DestFactory), file);
        });
    }
    StartPage->Reload();
    StartPage->open();
}

void TMainForm::ViewTableData()
{
    const QString object = Objects->SelectedObject();
    // This needs a filled tree and a selected table or view. Otherwise the user is asked to select
    // one.
    if (!Objects->Filled() || object.isEmpty()) {
        mainui::ShowInfo(this, QStringLiteral("Please select a table or view."));
        return;
    }
    const std::string sql =
        DestFactory.GetDictionary().GetSelectAllSql(Objects->CurrentSchema().toStdString(), object.toStdString());
    Forms->ShowSql(QString::fromStdString(sql));
}

void TMainForm::OpenSqlFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Sql File"), QString(),
                                                      QStringLiteral("Sql File (*.sql)"));
    if (!file.isEmpty())
        Forms->OpenSqlFile(file);
}

void TMainForm::OpenWorkspace()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Workspace"), QString(),
                                                      QStringLiteral("Workspace File (*.xtw)"));
    if (file.isEmpty())
        return;
    // LoadFromFile throws Exception when the file cannot be read. NewAction's handler shows that
    // error. Files that are missing are listed in one message.
    const std::vector<QString> missing = Workspace->LoadFromFile(file);
    if (!missing.empty()) {
        QStringList names(missing.begin(), missing.end());
        mainui::ShowInfo(this, "These files of the workspace do not exist:\n" + names.join('\n'));
    }
}

void TMainForm::SaveWorkspace()
{
    QFileDialog dialog(this, QStringLiteral("Save Workspace"), QString(), QStringLiteral("Workspace File (*.xtw)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xtw"));
    // A cancelled dialog, or one with no file selected, saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    Workspace->SaveToFile(dialog.selectedFiles().first());
}

void TMainForm::ShowDatabaseInformation()
{
    QString target;
    TConnection& connection = DestFactory.GetConnection();
    // When the connection is closed, the dialog gets an empty text.
    if (connection.IsOpen())
        target = "DB Type: " + QString::fromStdString(DestFactory.GetDBType()) + "\r\n" +
                 "Version: " + QString::fromStdString(connection.ServerVersion());
    auto* dialog = new TDBInfoDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->ShowInfo(QString(), target);
    dialog->open();
}

void TMainForm::ShowLog()
{
    auto* log = new TLogForm(this);
    log->setAttribute(Qt::WA_DeleteOnClose);
    log->Refresh();
    log->open();
}

void TMainForm::ShowSettings()
{
    QDialog* dialog = NewSettingsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TMainForm::OpenExceptionFile()
{
    // The path is the application data root, then the folder name, then exception.log. If no
    // program opens it, the path is shown in a message instead.
    const QString file = QString::fromStdString(platform::appDataRoot()) + '/' + AppFolderName() + "/exception.log";
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        mainui::ShowInfo(this, "The exception file is " + file + ".");
}

void TMainForm::ArrangeTabs()
{
    // Tabs in the order of their captions.
    QTabBar* bar = pgcChild->tabBar();
    // This is a selection sort by locale-aware comparison. For captions "b", "a", "c", the first
    // pass finds "a" at index 1 and moves it to index 0, which gives "a", "b", "c".
    for (int done = 0; done < bar->count(); ++done) {
        int smallest = done;
        for (int index = done + 1; index < bar->count(); ++index)
            if (QString::localeAwareCompare(bar->tabText(index), bar->tabText(smallest)) < 0)
                smallest = index;
        bar->moveTab(smallest, done);
    }
}

} // namespace tarnwick
