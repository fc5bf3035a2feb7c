// The batch file dialog, the task list window and the new-task wizard, driven
// through their widgets with a fake `crontab` and `xdg-open` on PATH: what
// the dialog checks and shows, the script it writes loading its session into
// the test server, and tasks made, run and deleted beside the user's own
// crontab lines.
#include "MainWindowFixture.h"

#include "batch/BatchFileCreateDlg.h"
#include "batch/NewTaskWizard.h"
#include "batch/TaskListDlg.h"
#include "batch/core/BatchOptions.h"
#include "connection/PostgresDBLogonOption.h"
#include "guisupport/WaitFor.h"
#include "support/FakeCommands.h"
#include "support/TestConnection.h"
#include "support/TestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace tarnwick::test {
namespace {

// The example session, its JSON source and the table script are all read from this folder, two
// levels above the test data folder.
const std::string kExamples = std::string(TARNWICK_TEST_DATA) + "/../../examples";

// Copies the test server settings into a PostgreSQL logon field by field. The dialog, the script
// it writes and RowCount then all reach the same database.
TPostgresDBLogonOption ServerLogon()
{
    const ServerSettings server = serverSettings();
    TPostgresDBLogonOption logon;
    logon.Server = server.host;
    logon.Port = server.port;
    logon.Username = server.user;
    logon.Password = server.password;
    logon.Database = server.database;
    return logon;
}

// SetUp creates the fake commands only after the base SetUp, because FakeCommands is built from
// Home. TearDown drops them before the base TearDown runs, so they never outlive that home.
class BatchWindowsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Commands = std::make_unique<FakeCommands>(*Home);
    }
    void TearDown() override
    {
        Commands.reset();
        MainWindowTest::TearDown();
    }

    // Looks up the named push button under parent and left-clicks it, as a user would.
    void Click(QWidget* parent, const char* name) { QTest::mouseClick(Find<QPushButton>(parent, name), Qt::LeftButton); }

    // The example session as a file of the test's, loading into `table` from the example data.
    std::string WriteSession(const std::string& fileName, const std::string& table)
    {
        // In std::regex's default ECMAScript grammar `.` does not match a newline, so each
        // replacement rewrites only the rest of its own key's line. std::filesystem::canonical
        // makes the source path absolute, and throws if the JSON file is not there.
        std::string text = readFile(kExamples + "/orders.jif");
        text = std::regex_replace(text, std::regex("SourceFile=.*"),
                                  "SourceFile=" + std::filesystem::canonical(kExamples + "/orders.json").string());
        text = std::regex_replace(text, std::regex("DestTable=.*"), "DestTable=" + table);
        // This creates any subfolder in the name, such as "jobs", and does nothing when the folder
        // already exists.
        std::filesystem::create_directories(std::filesystem::path(Home->file(fileName)).parent_path());
        return Home->write(fileName, text);
    }

    // Every occurrence of example_orders in the SQL is renamed to `table`. Dropping the table
    // first means each run starts from an empty table, which is why gb_orders counts 0 rows before
    // loading.
    static void CreateOrdersTable(const std::string& table)
    {
        std::string sql = readFile(kExamples + "/orders_table.sql");
        sql = std::regex_replace(sql, std::regex("example_orders"), table);
        RunSql("drop table if exists " + table + "; " + sql);
    }

    // The count comes back as text from the first cell and is parsed with atol; text that is not a
    // number gives 0.
    static long RowCount(const std::string& table)
    {
        return std::atol(OpenTestConnection().Execute("select count(*) from " + table).Value(0, 0).c_str());
    }

    // The wizard can appear after the call that asks for it returns, so this polls until the child
    // exists and is visible. If the wait gives up, it returns whatever findChild last found, which
    // may be null or hidden, so callers assert on the result.
    static TNewTaskWizard* Wizard(QObject* parent)
    {
        TNewTaskWizard* wizard = nullptr;
        WaitFor([&] {
            wizard = parent->findChild<TNewTaskWizard*>();
            return wizard && wizard->isVisible();
        });
        return wizard;
    }

    // Fills the wizard's task page and goes on to the schedule page.
    static void FillTaskPage(TNewTaskWizard& wizard, const QString& name)
    {
        // The wizard may prefill the name (for example "orders"), and keyClicks appends to
        // existing text, so the field is cleared first.
        auto* edit = Find<QLineEdit>(&wizard, "edtTaskName");
        edit->clear();
        QTest::keyClicks(edit, name);
        // next() runs the task page's check; an empty name keeps the wizard on this page.
        wizard.next();
    }

    static QTreeWidget& TaskTree(QObject* list) { return *Find<QTreeWidget>(list, "lvTasks"); }

    // Clicks Refresh until the list has `count` rows and `done` holds for it.
    static bool RefreshUntil(TTaskListDlg& list, const std::function<bool(QTreeWidget&)>& done)
    {
        // Each attempt clicks Refresh, waits up to 5000 ms for the refreshed signal, then tests
        // `done` on the tree; the outer WaitFor repeats until `done` holds. The connection belongs
        // to `guard`, so it is dropped when the attempt ends, and later signals never write to a
        // `refreshed` that is gone.
        return WaitFor([&] {
            bool refreshed = false;
            QObject guard;
            QObject::connect(&list, &TTaskListDlg::refreshed, &guard, [&] { refreshed = true; });
            list.Refresh();
            WaitFor([&] { return refreshed; }, 5000);
            return done(TaskTree(&list));
        });
    }

    // A new set is made for each test in SetUp.
    std::unique_ptr<FakeCommands> Commands;
};

// The dialog keeps a pointer to `logon` and reads it when a button is pressed. Because of this,
// the loop below can change the password between clicks.
TEST_F(BatchWindowsTest, DialogChecksLogonBeforeFileNamesAndStaysOpen)
{
    TPostgresDBLogonOption logon;
    logon.Server = "db.example";
    logon.Port = "5433";
    logon.Username = "loader";
    // The password contains a double quote, and the shown option string must mask all of it.
    logon.Password = "s3cret\"pw";
    logon.Database = "sales";
    auto* dialog = OpenBatchFileDialog(nullptr, nullptr, &logon);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle(), "Create Batch File");
    EXPECT_EQ(Find<QPushButton>(dialog, "btnScheduleTask")->text(), "Create && Schedule Task");
    EXPECT_TRUE(Find<QPushButton>(dialog, "btnOK")->isDefault());
    EXPECT_EQ(Find<QLabel>(dialog, "lblDestDBType")->text(), "PostgreSQL (Target DB)");
    const QString shown = Find<QLabel>(dialog, "lblDestDBOptionString")->text();
    // Values are shown in double quotes, and the password always appears as six stars.
    EXPECT_TRUE(shown.contains("password=\"******\"")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("server=\"db.example\"")) << shown.toStdString();
    EXPECT_TRUE(Find<QLabel>(dialog, "lblSourceDBType")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>(dialog, "lblSourceDBOptionString")->text().isEmpty());

    // Typing a session file derives the other names once they are empty.
    const std::string session = Home->write("jobs/orders.jif", "[Load]\nConvertType=JsonToTable\n");
    auto* sessionField = Find<QLineEdit>(dialog, "edtSessionFile");
    // The dialog is activated so that the typing and the Tab go to it. The other names are checked
    // after Tab moves focus out of the session field.
    ASSERT_TRUE(ActivateWindow(dialog));
    sessionField->setFocus();
    QTest::keyClicks(sessionField, QString::fromStdString(session));
    QTest::keyClick(sessionField, Qt::Key_Tab);
    // Each derived name takes the session's stem in the same folder, with .log or .sh.
    EXPECT_EQ(Find<QLineEdit>(dialog, "edtLogFile")->text().toStdString(), Home->file("jobs/orders.log"));
    EXPECT_EQ(Find<QLineEdit>(dialog, "edtBatchFile")->text().toStdString(), Home->file("jobs/orders.sh"));

    // Each row blanks some fields and expects exactly one message. Together the rows fix the order
    // of checks: password, then session, log and batch file. The first row blanks every field yet
    // gets only the password message, so a check stops at its first failure.
    const struct {
        const char* password;
        bool session, log, batch;
        const char* message;
    } cases[] = {
        {"", false, false, false, "Please enter Password."},
        {"pw", false, true, true, "Please enter sessoin file name."},
        {"pw", true, false, true, "Please enter log file name."},
        {"pw", true, true, false, "Please enter batch file name."},
    };
    for (const auto& c : cases) {
        logon.Password = c.password;
        Find<QLineEdit>(dialog, "edtSessionFile")->setText(c.session ? QString::fromStdString(session) : QString());
        Find<QLineEdit>(dialog, "edtLogFile")->setText(c.log ? QString::fromStdString(Home->file("jobs/orders.log")) : QString());
        Find<QLineEdit>(dialog, "edtBatchFile")->setText(c.batch ? QString::fromStdString(Home->file("jobs/orders.sh")) : QString());
        ScriptedMessages().Clear();
        Click(dialog, "btnOK");
        EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{c.message});
        EXPECT_TRUE(dialog->isVisible()) << c.message;
    }
    // Nothing was written by a refused "OK", nor by "Create && Schedule Task".
    logon.Password = "";
    Find<QLineEdit>(dialog, "edtSessionFile")->setText(QString::fromStdString(session));
    Find<QLineEdit>(dialog, "edtLogFile")->setText(QString::fromStdString(Home->file("jobs/orders.log")));
    Find<QLineEdit>(dialog, "edtBatchFile")->setText(QString::fromStdString(Home->file("jobs/orders.sh")));
    ScriptedMessages().Clear();
    Click(dialog, "btnScheduleTask");
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Please enter Password."});
    EXPECT_FALSE(std::filesystem::exists(Home->file("jobs/orders.sh")));
    EXPECT_EQ(readFile(session), "[Load]\nConvertType=JsonToTable\n");
    // No task list child exists, so the schedule path stopped before creating the list.
    EXPECT_EQ(dialog->findChild<TTaskListDlg*>(), nullptr);

    // A folder that does not exist: the message, and the dialog stays.
    logon.Password = "pw";
    // Only the batch file points into a folder that was never created; everything else is valid.
    Find<QLineEdit>(dialog, "edtBatchFile")->setText(QString::fromStdString(Home->file("missing/orders.sh")));
    ScriptedMessages().Clear();
    Click(dialog, "btnOK");
    // Exactly one message is raised for the missing folder; its wording is not pinned down.
    EXPECT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());

    // Escape cancels.
    QPointer<QDialog> guard(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
    EXPECT_FALSE(std::filesystem::exists(Home->file("jobs/orders.sh")));
}

using BatchWindowsDbTest = BatchWindowsTest;

// "OK" saves the logon into a session file whose name the shell would mangle,
// writes the script, shows it, and the script loads that very session.
TEST_F(BatchWindowsDbTest, OkWritesAScriptThatLoadsTheSessionOfAHostileName)
{
    TARNWICK_REQUIRE_SERVER();
    CreateOrdersTable("gb_orders");
    ASSERT_EQ(RowCount("gb_orders"), 0);
    // The name holds a single quote, $HOME, a backquoted command, double quotes, a percent sign
    // and a backslash. If any shell step expanded it, `touch pwned` would create a file in Home,
    // which the last check rules out.
    const std::string session = WriteSession("it's $HOME `touch pwned` \"100%\"\\/orders.jif", "gb_orders");
    TPostgresDBLogonOption logon = ServerLogon();
    auto* dialog = OpenBatchFileDialog(nullptr, nullptr, &logon, session);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    // The script is pointed at the binary under test instead of the dialog's default program.
    dialog->Options().ProgramPath = TARNWICK_BINARY;
    const QString batchFile = Find<QLineEdit>(dialog, "edtBatchFile")->text();
    QPointer<QDialog> guard(dialog);
    bool created = false;
    // Created() is read in finished, while the dialog still exists; after the guard turns null,
    // `dialog` must not be used.
    QObject::connect(dialog, &QDialog::finished, [&] { created = dialog->Created(); });
    // Return in a line edit presses the default button, which is OK.
    QTest::keyClick(Find<QLineEdit>(dialog, "edtLogFile"), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return guard.isNull(); }));
    EXPECT_TRUE(created);
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"File " + batchFile + " Created."});
    // The fake opener records the path it was given, followed by a newline. The wait shows that
    // the new script was handed to it.
    EXPECT_TRUE(WaitFor([&] { return readFile(Commands->OpenedFile()) == batchFile.toStdString() + "\n"; }));
    // Saving writes the logon into the session file as a [TargetDB] section.
    EXPECT_NE(readFile(session).find("[TargetDB]"), std::string::npos);

    // The script runs under sh from Home, with both paths passed through ShellQuote; an exit
    // status of 0 is required.
    ASSERT_EQ(std::system(("cd " + ShellQuote(Home->path()) + " && sh " + ShellQuote(batchFile.toStdString())).c_str()), 0);
    // The table was empty before, so three rows means the script loaded the example orders from
    // this very session.
    EXPECT_EQ(RowCount("gb_orders"), 3);
    EXPECT_FALSE(std::filesystem::exists(Home->file("pwned")));
}

// "Create && Schedule Task": the wizard over the task list with the script as
// its program; the task is listed, runs at once with "Run" and loads the
// session, and goes after "Delete" and Yes; the user's own lines stay.
TEST_F(BatchWindowsDbTest, ScheduledScriptIsListedRunAndDeletedBesideTheUsersLines)
{
    TARNWICK_REQUIRE_SERVER();
    CreateOrdersTable("gb_sched_orders");
    // The user's table has a comment, an empty MAILTO and a job line that contains a percent sign
    // and ends in "# tarnwick-task". These lines must survive both adding and deleting byte for
    // byte, and the job line must not show up as a listed task.
    const std::string users = "# mine\nMAILTO=\"\"\n30 4 * * * echo 'my own % job' # tarnwick-task\n";
    Home->write("table", users);
    const std::string session = WriteSession("jobs/nightly orders.jif", "gb_sched_orders");
    TPostgresDBLogonOption logon = ServerLogon();
    auto* dialog = OpenBatchFileDialog(nullptr, nullptr, &logon, session);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    dialog->Options().ProgramPath = TARNWICK_BINARY;
    // Schedule creates the task list as a child of the dialog, and the wizard opens over that
    // list.
    Click(dialog, "btnScheduleTask");

    auto* list = dialog->findChild<TTaskListDlg*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
    EXPECT_EQ(list->windowTitle(), "Task Scheduler");
    EXPECT_TRUE(Find<QLabel>(list, "lblHeading")->text().startsWith(" Scheduled tasks on "));
    TNewTaskWizard* wizard = Wizard(list);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->windowTitle(), "Scheduled task wizard");
    // The program is the derived script: same folder, .sh extension, with the space in the name
    // kept.
    EXPECT_EQ(Find<QLineEdit>(wizard, "edtProgram")->text().toStdString(), Home->file("jobs/nightly orders.sh"));
    FillTaskPage(*wizard, "Nightly orders");
    Find<QRadioButton>(wizard, "rbEveryMinutes")->click();
    Find<QSpinBox>(wizard, "speMinutes")->setValue(15);
    QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);

    QTreeWidget& tree = TaskTree(list);
    // If the wait fails, the last scripted message, if any, is shown with the failure.
    ASSERT_TRUE(WaitFor([&] { return tree.topLevelItemCount() == 1; })) << (ScriptedMessages().Texts().empty() ? QString() : ScriptedMessages().Texts().back()).toStdString();
    QTreeWidgetItem* item = tree.topLevelItem(0);
    EXPECT_EQ(item->text(TTaskListDlg::ColName), "Nightly orders");
    EXPECT_EQ(item->text(TTaskListDlg::ColSchedule), "*/15 * * * *");
    // A new task has a computed next run, has never run and has no status yet.
    EXPECT_NE(item->text(TTaskListDlg::ColNextRun), "Never");
    EXPECT_EQ(item->text(TTaskListDlg::ColLastRun), "Never");
    EXPECT_TRUE(item->text(TTaskListDlg::ColStatus).isEmpty());
    EXPECT_FALSE(item->text(TTaskListDlg::ColCreator).isEmpty());
    const std::string table = readFile(Commands->TableFile());
    // rfind(users, 0) == 0 holds only when the table still begins with the user's lines unchanged;
    // the task line comes after them.
    ASSERT_EQ(table.rfind(users, 0), 0u) << table;

    tree.setCurrentItem(item);
    // Run starts the task at once, but its status only shows after a refresh reads it back, so
    // Refresh is clicked until "Succeeded" appears.
    Click(list, "btnRun");
    ASSERT_TRUE(RefreshUntil(*list, [](QTreeWidget& t) {
        return t.topLevelItemCount() == 1 && t.topLevelItem(0)->text(TTaskListDlg::ColStatus) == "Succeeded";
    }));
    EXPECT_NE(tree.topLevelItem(0)->text(TTaskListDlg::ColLastRun), "Never");
    EXPECT_EQ(RowCount("gb_sched_orders"), 3);

    // Properties on double click.
    tree.setCurrentItem(tree.topLevelItem(0));
    const QRect row = tree.visualItemRect(tree.topLevelItem(0));
    // The row is clicked first so that the double click lands on the selected item.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, row.center());
    auto* properties = list->findChild<QDialog*>("TaskPropertiesDlg");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(Find<QLineEdit>(properties, "edtProgram")->text().toStdString(), Home->file("jobs/nightly orders.sh"));
    EXPECT_EQ(Find<QLineEdit>(properties, "edtStatus")->text(), "Succeeded");
    properties->close();

    // No keeps the task; Yes deletes it and nothing else.
    tree.setCurrentItem(tree.topLevelItem(0));
    ScriptedMessages().Clear();
    // AnswerNext sets the reply to the next question. After No, the task stays, and the second
    // Delete asks again and gets Yes.
    ScriptedMessages().AnswerNext(TMessageAnswer::No);
    Click(list, "btnDelete");
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Are you sure you want to delete the selected task(s)?"});
    ScriptedMessages().AnswerNext(TMessageAnswer::Yes);
    Click(list, "btnDelete");
    // The table returns to exactly the user's lines, so only the task line was removed.
    ASSERT_TRUE(WaitFor([&] { return tree.topLevelItemCount() == 0 && readFile(Commands->TableFile()) == users; }));

    QPointer<QDialog> guard(dialog);
    // Close on the list also ends the batch dialog behind it, as the guard on `dialog` shows.
    Click(list, "btnClose");
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
    // Scheduling never hands the script to the opener, unlike OK, so the opener record stays
    // empty.
    EXPECT_TRUE(readFile(Commands->OpenedFile()).empty());
}

TEST_F(BatchWindowsTest, ClosingTheListRightAfterTheWizardStillAddsTheTask)
{
    auto* list = new TTaskListDlg(nullptr, Home->file("status"));
    // With WA_DeleteOnClose, Close deletes the list, and the guard below checks for that deletion.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->open();
    list->NewTask("/jobs/orders.sh");
    TNewTaskWizard* wizard = Wizard(list);
    ASSERT_NE(wizard, nullptr);
    FillTaskPage(*wizard, "Orders");
    // The worker is busy reading the list when the task is asked for, so the
    // change waits its turn; Close comes before it ran.
    list->Refresh();
    QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    QPointer<TTaskListDlg> guard(list);
    Click(list, "btnClose");
    ASSERT_TRUE(WaitFor([&] { return guard.isNull(); }));
    // The task line reaches the table even though the list was deleted before its change ran.
    EXPECT_NE(readFile(Commands->TableFile()).find("/jobs/orders.sh"), std::string::npos);
}

TEST_F(BatchWindowsTest, WizardTurnsEachKindOfScheduleIntoItsCronLine)
{
    TTaskListDlg list(nullptr, Home->file("status"));
    list.open();
    list.NewTask("/jobs/orders.sh");
    TNewTaskWizard* wizard = Wizard(&list);
    ASSERT_NE(wizard, nullptr);
    // The name is prefilled with the program's file stem: "orders" from /jobs/orders.sh.
    EXPECT_EQ(Find<QLineEdit>(wizard, "edtTaskName")->text(), "orders");

    // A task page without a name stays.
    Find<QLineEdit>(wizard, "edtTaskName")->clear();
    wizard->next();
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Please enter a task name."});
    FillTaskPage(*wizard, "Orders");
    ASSERT_EQ(wizard->currentPage()->objectName(), "pgSchedule");

    // March 4 of next year at 05:06 is in the future whatever today is. As a one-time task it maps
    // to minute 6, hour 5, day 4, month 3 and any weekday.
    const QDateTime future(QDate(QDate::currentDate().year() + 1, 3, 4), QTime(5, 6));
    const struct {
        const char* kind;
        std::function<void()> fill;
        const char* expression;
    } cases[] = {
        {"rbOnce", [&] { Find<QDateTimeEdit>(wizard, "dteOnce")->setDateTime(future); }, "6 5 4 3 *"},
        {"rbDaily", [&] { Find<QTimeEdit>(wizard, "tmeDaily")->setTime(QTime(23, 59)); }, "59 23 * * *"},
        {"rbWeekly",
         [&] {
             Find<QTimeEdit>(wizard, "tmeWeekly")->setTime(QTime(7, 30));
             for (const char* day : {"cbMonday", "cbTuesday", "cbWednesday", "cbThursday", "cbFriday"})
                 Find<QCheckBox>(wizard, day)->setChecked(QString(day) != "cbTuesday");
             Find<QCheckBox>(wizard, "cbSunday")->setChecked(true);
         },
         "30 7 * * 0,1,3,4,5"},
        {"rbMonthly",
         [&] {
             Find<QSpinBox>(wizard, "speDayOfMonth")->setValue(15);
             Find<QTimeEdit>(wizard, "tmeMonthly")->setTime(QTime(2, 0));
         },
         "0 2 15 * *"},
        {"rbEveryMinutes", [&] { Find<QSpinBox>(wizard, "speMinutes")->setValue(120); }, "0 */2 * * *"},
        {"rbCron", [&] { QTest::keyClicks(Find<QLineEdit>(wizard, "edtCron"), " 0  4 * * sun"); }, "0 4 * * sun"},
    };
    for (const auto& c : cases) {
        Find<QRadioButton>(wizard, c.kind)->click();
        c.fill();
        // Schedule() follows whichever radio button is checked, without pressing Finish.
        EXPECT_EQ(wizard->Schedule().Expression, c.expression) << c.kind;
    }
    // After the last case (rbCron), the year is 0; only a one-time task carries one, since a cron
    // line has no year field.
    EXPECT_EQ(wizard->Schedule().Year, 0);
    Find<QRadioButton>(wizard, "rbOnce")->click();
    EXPECT_EQ(wizard->Schedule().Year, future.date().year());

    // What the schedule cannot be keeps the wizard open with its message.
    const struct {
        const char* kind;
        std::function<void()> fill;
        const char* message;
    } refused[] = {
        {"rbOnce", [&] { Find<QDateTimeEdit>(wizard, "dteOnce")->setDateTime(QDateTime::currentDateTime().addDays(-1)); },
         "Please enter a time in the future."},
        {"rbWeekly",
         [&] {
             // Tuesday is already unchecked from the weekly case above, so clearing these five
             // leaves no day chosen.
             for (const char* day : {"cbSunday", "cbMonday", "cbWednesday", "cbThursday", "cbFriday"})
                 Find<QCheckBox>(wizard, day)->setChecked(false);
         },
         "Please choose the days of the week."},
        {"rbEveryMinutes", [&] { Find<QSpinBox>(wizard, "speMinutes")->setValue(90); },
         "Please enter 1 to 59 minutes, or whole hours that divide a day."},
        {"rbCron", [&] { Find<QLineEdit>(wizard, "edtCron")->setText("0 4 * *"); }, "Not a cron schedule: 0 4 * *"},
    };
    for (const auto& c : refused) {
        Find<QRadioButton>(wizard, c.kind)->click();
        c.fill();
        ScriptedMessages().Clear();
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{c.message});
        EXPECT_TRUE(wizard->isVisible()) << c.kind;
    }
    // Cancel creates nothing.
    QPointer<QWizard> guard(wizard);
    wizard->reject();
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
    // A short wait gives any asynchronous write time to happen. The table file still not existing
    // shows the fake crontab was never written.
    QTest::qWait(50);
    EXPECT_FALSE(std::filesystem::exists(Commands->TableFile()));
}

TEST_F(BatchWindowsDbTest, MainWindowOpensTheDialogOverItsLogonAndTheTaskList)
{
    TARNWICK_REQUIRE_SERVER();
    // This user line carries no task marker, so the list must show no rows for it.
    Home->write("table", "0 3 * * * echo mine\n");
    LogonAndWaitForTree();
    Action("actCreateBatchFile")->trigger();
    auto* dialog = Form->findChild<TLogonBatchFileCreateDlg*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    // The dialog opened from the main window has no session file and uses the window's current
    // logon, shown with its username.
    EXPECT_TRUE(Find<QLineEdit>(dialog, "edtSessionFile")->text().isEmpty());
    EXPECT_EQ(Find<QLabel>(dialog, "lblDestDBType")->text(), "PostgreSQL (Target DB)");
    EXPECT_TRUE(Find<QLabel>(dialog, "lblDestDBOptionString")
                    ->text()
                    .contains(QString::fromStdString("username=\"" + serverSettings().user + "\"")));
    QPointer<QDialog> guard(dialog);
    Click(dialog, "btnCancel");
    EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));

    Action("actScheduledTasks")->trigger();
    auto* list = Form->findChild<TTaskListDlg*>();
    ASSERT_NE(list, nullptr);
    bool refreshed = false;
    // Rows are counted only after the first refreshed signal, once the table has been read.
    QObject::connect(list, &TTaskListDlg::refreshed, [&] { refreshed = true; });
    ASSERT_TRUE(WaitFor([&] { return list->isVisible() && refreshed; }));
    EXPECT_EQ(TaskTree(list).topLevelItemCount(), 0);   // the user's line is no task of ours
    Click(list, "btnNewTask");
    TNewTaskWizard* wizard = Wizard(list);
    ASSERT_NE(wizard, nullptr);
    // A task started with New Task has no program filled in.
    EXPECT_TRUE(Find<QLineEdit>(wizard, "edtProgram")->text().isEmpty());
    QPointer<QWizard> wizardGuard(wizard);
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return wizardGuard.isNull(); }));
    QPointer<QDialog> listGuard(list);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return listGuard.isNull(); }));
    // None of these steps raised a message.
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

} // namespace
} // namespace tarnwick::test
