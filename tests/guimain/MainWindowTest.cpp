// The main window against the test server: logon and logoff, the command
// states, the object tree and its menu, the child-window tabs and the start page.
#include "MainWindowFixture.h"

#include "support/TestServer.h"
#include "ui/main/DBFacade.h"
#include "ui/main/DBObjectView.h"
#include "ui/main/FormManager.h"
#include "ui/main/MainForm.h"
#include "ui/main/PostgresLogonForm.h"
#include "ui/main/StartTaskDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace tarnwick::test {
namespace {

// The commands that only a logged-on window offers.
const char* const kLoggedOnCommands[] = {"actLogoff", "actQuery", "actOpen1To1Session", "actOpenNTo1Session",
                                         "actOpenSql", "act1To1", "actNTo1", "actOpenWorkspace",
                                         "actSaveWorkspace", "actCreateBatchFile", "actSelectTask"};

// Adds the server check before the shared setup, plus helpers over the main window's object tree
// and its child-window tabs.
class MainWindowDbTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        MainWindowTest::SetUp();
    }

    // A logged-off window shows the "Not Logged On" title, keeps Logon enabled and disables every
    // command in kLoggedOnCommands.
    void ExpectLoggedOff()
    {
        EXPECT_EQ(Form->windowTitle(), "Tarnwick -- Not Logged On");
        EXPECT_TRUE(Action("actLogon")->isEnabled());
        for (const char* name : kLoggedOnCommands)
            EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }

    // Starts at the tree's first root row and descends by display text, one path element per
    // level. When names repeat, the last matching row wins. A name missing among the children
    // leaves the default invalid index, which callers test with isValid().
    QModelIndex Node(const QStringList& path)
    {
        auto* tree = Find<QTreeView>(Form.get(), "tvDB");
        QModelIndex index = tree->model()->index(0, 0);
        for (const QString& name : path) {
            QModelIndex child;
            for (int row = 0; row < tree->model()->rowCount(index); ++row)
                if (tree->model()->index(row, 0, index).data().toString() == name)
                    child = tree->model()->index(row, 0, index);
            index = child;
        }
        return index;
    }

    void DoubleClick(const QModelIndex& index)
    {
        auto* tree = Find<QTreeView>(Form.get(), "tvDB");
        // Scrolls the node into view first, because visualRect gives a usable point only for a
        // visible row.
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        // A single click selects the row before the double click lands on the same point.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    QTabWidget* Tabs() { return Find<QTabWidget>(Form.get(), "pgcChild"); }
};

TEST_F(MainWindowDbTest, WrongPasswordKeepsTheDialogThenTheRightOneLogsOnAndFillsTheTree)
{
    RunSql("drop table if exists gm_orders; create table gm_orders (id int)");
    OpenMainForm();
    EXPECT_EQ(Form->windowTitle(), "Tarnwick");
    // The wrong password returns false and leaves the dialog open with "Cannot Connect.". Exactly
    // one box is shown, an Error whose text mentions the password.
    ASSERT_FALSE(Connect(QStringLiteral("not-the-password")));
    TPostgresLogonForm& dialog = LogonDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Find<QLabel>(&dialog, "lblConnect")->text(), "Cannot Connect.");
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Error);
    EXPECT_TRUE(ScriptedMessages().Asked()[0].Text.contains("password")) << ScriptedMessages().Asked()[0].Text.toStdString();
    EXPECT_FALSE(Form->Facade().IsConnected());

    bool refreshed = false;
    QObject guard;
    // Connected before the second logon so the refresh it triggers is caught.
    QObject::connect(&Form->ObjectView(), &TDBObjectView::refreshed, &guard, [&] { refreshed = true; });
    // Blanks around the password are not part of it.
    ASSERT_TRUE(Connect(" " + QString::fromStdString(serverSettings().password) + " "));
    EXPECT_TRUE(WaitFor([&] { return !dialog.isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return refreshed && !Form->Work().Busy(); }));
    EXPECT_EQ(Form->windowTitle(), "Tarnwick");
    EXPECT_FALSE(Action("actLogon")->isEnabled());
    for (const char* name : kLoggedOnCommands)
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    // The table made at the start of the test must appear under the Tables node.
    EXPECT_TRUE(Node({"Tables", "gm_orders"}).isValid());
    EXPECT_EQ(Find<QComboBox>(Form.get(), "cbbSchema")->currentText(), "public");

    // The logon is saved (without its password) and offered first next time.
    dialog.SetConnection(&Form->Facade().Factory().GetLogon());
    EXPECT_EQ(Find<QComboBox>(&dialog, "cbbRecentDatabases")->count(), 1);
    EXPECT_EQ(Find<QLineEdit>(&dialog, "edServer")->text().toStdString(), serverSettings().host);
    EXPECT_EQ(Find<QLineEdit>(&dialog, "edPassword")->text(), "");
}

TEST_F(MainWindowDbTest, CancellingTheFirstLogonLeavesOnlyLogonEnabled)
{
    OpenMainForm();
    QTest::mouseClick(Find<QPushButton>(&LogonDialog(), "btnCancel"), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([this] { return !LogonDialog().isVisible(); }));
    ExpectLoggedOff();
    // With no logon, the tree has no rows at all.
    EXPECT_EQ(Find<QTreeView>(Form.get(), "tvDB")->model()->rowCount(), 0);
}

TEST_F(MainWindowDbTest, LogoffClosesThreeSqlWindowsAndHidesTheTabStrip)
{
    LogonAndWaitForTree();
    // Three Query commands make three tabs, each captioned " Query" with a leading blank.
    for (int i = 0; i < 3; ++i)
        Action("actQuery")->trigger();
    ASSERT_EQ(Tabs()->count(), 3);
    EXPECT_TRUE(Tabs()->isVisible());
    EXPECT_EQ(Tabs()->tabText(0), " Query");

    // Logoff closes every child tab, hides the strip and leaves the window logged off with an
    // empty tree.
    Action("actLogoff")->trigger();
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_FALSE(Tabs()->isVisible());
    EXPECT_FALSE(Form->Facade().IsConnected());
    ExpectLoggedOff();
    EXPECT_EQ(Find<QTreeView>(Form.get(), "tvDB")->model()->rowCount(), 0);
}

TEST_F(MainWindowDbTest, DoubleClickOnTablesAsksForATableAndOnATableShowsItsRows)
{
    RunSql("drop table if exists gm_orders; create table gm_orders (id int)");
    LogonAndWaitForTree();
    // Clears the boxes left over from the logon so only the double clicks are counted.
    ScriptedMessages().Clear();
    // The Tables group node is not a table, so a message asks for one and no tab opens.
    DoubleClick(Node({"Tables"}));
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Please select a table or view."});
    EXPECT_EQ(Tabs()->count(), 0);

    DoubleClick(Node({"Tables", "gm_orders"}));
    ASSERT_EQ(Tabs()->count(), 1);
    // The tab caption is the select that was opened, with schema and table quoted.
    EXPECT_EQ(Tabs()->tabText(0), " select * from \"public\".\"gm_orders\"");
}

TEST_F(MainWindowDbTest, DropTableAsksAndDropsOnlyWhenTheUserAgrees)
{
    RunSql("drop table if exists gm_drop; create table gm_drop (id int)");
    LogonAndWaitForTree();
    auto* tree = Find<QTreeView>(Form.get(), "tvDB");
    QAction* drop = Action("actDropTable");
    // Drop is disabled until a table node is the tree's current index.
    EXPECT_FALSE(drop->isEnabled());
    tree->setCurrentIndex(Node({"Tables", "gm_drop"}));
    ASSERT_TRUE(drop->isEnabled());

    ScriptedMessages().Clear();
    // Answering No leaves the table in place and starts no background work.
    ScriptedMessages().AnswerNext(TMessageAnswer::No);
    drop->trigger();
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Drop table gm_drop?"});
    EXPECT_FALSE(Form->Work().Busy());
    EXPECT_TRUE(TableExists("gm_drop"));

    bool refreshed = false;
    QObject guard;
    QObject::connect(&Form->ObjectView(), &TDBObjectView::refreshed, &guard, [&] { refreshed = true; });
    // Answering Yes drops the table, then refreshes the tree. The node disappears and Drop is
    // disabled again, since no table is selected any more.
    ScriptedMessages().AnswerNext(TMessageAnswer::Yes);
    drop->trigger();
    ASSERT_TRUE(WaitFor([&] { return refreshed && !Form->Work().Busy(); }));
    EXPECT_FALSE(TableExists("gm_drop"));
    EXPECT_FALSE(Node({"Tables", "gm_drop"}).isValid());
    EXPECT_FALSE(drop->isEnabled());
}

TEST_F(MainWindowDbTest, DoNotShowOnStartHidesTheStartPageAfterTheNextLogonButSelectTaskShowsIt)
{
    LogonAndWaitForTree();
    auto* page = Form->findChild<TStartTaskDlg*>("StartTaskDlg");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->windowTitle(), "Start a task - Tarnwick");
    auto* notShow = Find<QCheckBox>(page, "chkNotShow");
    EXPECT_FALSE(notShow->isChecked());
    // The checkbox writes the setting as soon as it is clicked, not when the page closes.
    QTest::mouseClick(notShow, Qt::LeftButton);
    EXPECT_FALSE(TStartPageSetting::ShowOnStart());
    QTest::mouseClick(Find<QPushButton>(page, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(page->isVisible());

    // The next start.
    Form.reset();
    Factory = std::make_unique<TDBObjectFactory>("Postgres");
    LogonAndWaitForTree();
    // With the setting off, no start page is created at the next logon. Select Task creates one,
    // with the box shown checked.
    EXPECT_EQ(Form->findChild<TStartTaskDlg*>("StartTaskDlg"), nullptr);
    Action("actSelectTask")->trigger();
    page = Form->findChild<TStartTaskDlg*>("StartTaskDlg");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(Find<QCheckBox>(page, "chkNotShow")->isChecked());
}

TEST_F(MainWindowDbTest, ChoosingASchemaNamesTheRootAfterItAndListsItsTables)
{
    // The schema name has a blank and a capital letter, so it is quoted everywhere it is used.
    RunSql("drop schema if exists \"gm Other\" cascade; create schema \"gm Other\"; "
           "create table \"gm Other\".\"gm T\" (id int)");
    LogonAndWaitForTree();
    auto* schemas = Find<QComboBox>(Form.get(), "cbbSchema");
    const int index = schemas->findText("gm Other");
    ASSERT_GE(index, 0);
    bool refreshed = false;
    QObject guard;
    QObject::connect(&Form->ObjectView(), &TDBObjectView::refreshed, &guard, [&] { refreshed = true; });
    schemas->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is Qt's signal for a user's choice, so
    // it is emitted here by hand.
    emit schemas->activated(index);
    ASSERT_TRUE(WaitFor([&] { return refreshed && !Form->Work().Busy(); }));
    auto* tree = Find<QTreeView>(Form.get(), "tvDB");
    // After the switch, the root node is named after the chosen schema.
    EXPECT_EQ(tree->model()->index(0, 0).data().toString(), "gm Other");
    EXPECT_TRUE(Node({"Tables", "gm T"}).isValid());
    // The drop is reached only when every ASSERT above has passed.
    RunSql("drop schema \"gm Other\" cascade");
}

TEST_F(MainWindowDbTest, DatabaseInformationNamesTheTargetAndItsVersion)
{
    LogonAndWaitForTree();
    Action("actDBInfo")->trigger();
    auto* memo = Find<QPlainTextEdit>(Form.get(), "memInfo");
    ASSERT_NE(memo, nullptr);
    // The memo must begin with the target section, the database type and the version label. The
    // version text itself is not checked.
    EXPECT_TRUE(memo->toPlainText().startsWith("[Target DB]\nDB Type: Postgres\nVersion: ")) << memo->toPlainText().toStdString();
}

TEST_F(MainWindowDbTest, DatabaseDropDownLoadsTheListOnceForTheSameText)
{
    OpenMainForm();
    TPostgresLogonForm& dialog = LogonDialog();
    const ServerSettings server = serverSettings();
    Find<QLineEdit>(&dialog, "edServer")->setText(QString::fromStdString(server.host));
    Find<QSpinBox>(&dialog, "edtPort")->setValue(std::atoi(server.port.c_str()));
    Find<QLineEdit>(&dialog, "edUsername")->setText(QString::fromStdString(server.user));
    Find<QLineEdit>(&dialog, "edPassword")->setText(QString::fromStdString(server.password));
    auto* databases = Find<QComboBox>(&dialog, "cbbDatabase");
    databases->setEditText(QString::fromStdString(server.database));
    // Opening the popup starts one load of the database list with the entered settings.
    databases->showPopup();
    // Waits until exactly one load has run and the dialog is no longer connecting.
    ASSERT_TRUE(WaitFor([&] { return dialog.DatabaseListLoads() == 1 && !dialog.Connecting(); }));
    EXPECT_GE(databases->findText(QString::fromStdString(server.database)), 0);
    EXPECT_EQ(databases->currentText().toStdString(), server.database);
    databases->hidePopup();
    // Opening the popup again with the same text must not load the list again.
    databases->showPopup();
    databases->hidePopup();
    EXPECT_EQ(dialog.DatabaseListLoads(), 1);
    // Loading the list does not log the window on.
    EXPECT_FALSE(Form->Facade().IsConnected());
}

} // namespace
} // namespace tarnwick::test
