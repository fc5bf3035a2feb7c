// The 1-to-1 wizard driven through its steps by objectName against the test
// server: a nested file into a table, the rules of Next and Back, Stop during
// a long run, saving (also where it cannot be written) and reopening a saved
// session at its summary.
#include "WizardFixture.h"

#include "connection/DBLogon.h"
#include "dbschema/DBDictionary.h"
#include "guisupport/WaitFor.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/SourceOptions.h"
#include "support/TestServer.h"
#include "session/ConvertSession.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/pages/JsonSourcePage.h"
#include "ui/pages/ExecutePage.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionSaveLoadAgent.h"
#include "ui/wizard/WizardDialogs.h"
#include "ui/wizard/WizardStart.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>

namespace tarnwick::test {
namespace {

// Three orders under "orders", each with a nested "customer" object that the source step flattens
// to names such as "customer.name". The second customer holds non-ASCII escapes, read back as the
// UTF-8 city, and the third total is null, checked to reach the table as SQL null. Any test using
// this file expects 3 rows.
const char* const kOrders = R"({
  "shop": "demo",
  "orders": [
    {"id": 1, "customer": {"name": "Ada", "city": "London"}, "total": "10.50"},
    {"id": 2, "customer": {"name": "Jos\u00e9", "city": "S\u00e3o Paulo"}, "total": "3"},
    {"id": 3, "customer": {"name": "Grace", "city": "Arlington"}, "total": null}
  ]
}
)";

// The column names are the flattened source names with the dot turned into an underscore, which is
// the name match the target step is expected to make. The id primary key is also the column the
// Update load type is expected to offer first as its key.
const char* const kOrdersTable =
    "create table %s (id integer primary key, customer_name text, customer_city text, total numeric(10,2))";

// Only the first "%s" is replaced, so a pattern must hold exactly the one it needs.
// Format(kOrdersTable, "wiz_x") gives "create table wiz_x (id integer primary key, ...)". A
// pattern with no "%s" makes replace throw std::out_of_range.
std::string Format(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, value);
    return text;
}

// A cell that was never filled has no item, so it reads as an empty QString instead of being
// dereferenced.
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A saved session loading the orders of `file` into `table`, with `more` keys.
std::string OrdersSession(const std::string& file, const std::string& table, const std::string& more = {},
                          const std::string& log = {})
{
    // Builds the [Load] section a saved session holds. DataItem "{}|orders" with Sublevel=2 is the
    // same node and sublevel that OpenFileAt chooses in the first test, so the reopening tests
    // expect the same three records. `more` is appended last, so its keys belong to the same
    // section. An empty `log` leaves "LogFile=" with no value.
    return "[Load]\nConvertType=JsonToTable\nSourceType=Json\nDestType=Table\nSourceStoreType=File\nSourceFile=" +
           file + "\nDataItem={}|orders\nSublevel=2\nRecordOn=\nDestSchema=public\nDestTable=" + table +
           "\nLoadType=0\nErrorsToAllow=50\nLogFile=" + log + "\n" + more;
}

} // namespace

TEST_F(WizardDbTest, NestedFileThroughEveryStepIntoTableAndTheSavedSessionLoadsTheSameFromTheCommandLine)
{
    // Both tables are dropped and created again so that each holds only this run's rows. The
    // closing except query depends on that.
    Sql("drop table if exists wiz_orders; drop table if exists wiz_orders_cli;");
    Sql(Format(kOrdersTable, "wiz_orders"));
    Sql(Format(kOrdersTable, "wiz_orders_cli"));
    const std::string file = Home->write("orders.json", kOrders);

    TConvertWizard& wizard = NewWizard();
    TWizardDlg* source = Visible();
    // ASSERT stops the test here because every later step is reached from the source step.
    ASSERT_EQ(source->objectName(), QStringLiteral("TOpenJsonDlg"));
    EXPECT_EQ(source->windowTitle(), QStringLiteral("Source"));
    EXPECT_TRUE(source->BackButton()->isHidden()) << "the first step has no Back";

    // The root object's "orders" array at sublevel 2 makes each order one record.
    OpenFileAt(file, {"{}", "orders"}, 2);
    auto* tree = Child<QTreeWidget>(source, "tvNodes");
    // The root "{}" has one child for each top-level key of the file.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);   // shop, orders
    EXPECT_EQ(Child<QLabel>(source, "lblRows")->text(), QStringLiteral("3 Rows"));
    auto* sheet = Child<QTableWidget>(source, "grdSheet");
    // Row 0 holds the column names and rows 1 to 3 hold the three orders, so the count is 4.
    ASSERT_EQ(sheet->rowCount(), 4);   // names, then the rows
    QStringList names;
    // Column 0 is skipped because it holds the row number (row 2 reads "2"). The names therefore
    // start at column 1.
    for (int column = 1; column < sheet->columnCount(); ++column)
        names << CellText(sheet, 0, column);
    EXPECT_TRUE(names.contains(QStringLiteral("customer.name"))) << names.join(',').toStdString();
    EXPECT_EQ(CellText(sheet, 2, 0), QStringLiteral("2"));
    // The names list starts at grid column 1, so the cell is at the name's index plus one. If
    // "customer.name" were names[1], the cell would be column 2. The cast narrows indexOf's
    // qsizetype to the int column.
    EXPECT_EQ(CellText(sheet, 2, 1 + static_cast<int>(names.indexOf(QStringLiteral("customer.name")))),
              QString::fromUtf8("José"));

    Click("btnNext");
    TWizardDlg* target = Visible();
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));
    // The load type is left at its default, Append.
    SetTarget(QStringLiteral("wiz_orders"));
    // "customer.name" finds "customer_name".
    const QAbstractItemModel* fields = Child<QTableView>(target, "grdFields")->model();
    QStringList mapped;
    for (int row = 0; row < fields->rowCount(); ++row)
        mapped << fields->index(row, 1).data().toString() + "=" + fields->index(row, 2).data().toString();
    EXPECT_TRUE(mapped.contains(QStringLiteral("customer.name=customer_name"))) << mapped.join(',').toStdString();

    Click("btnNext");
    TWizardDlg* summary = Visible();
    // The summary is identified as the wizard's own summary dialog, not by its objectName.
    ASSERT_EQ(summary, wizard.SummaryDialog());
    const QString description = Child<QPlainTextEdit>(summary, "memSummary")->toPlainText();
    EXPECT_TRUE(description.contains(QStringLiteral("orders.json"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("wiz_orders"))) << description.toStdString();
    EXPECT_GT(Child<QTableWidget>(summary, "grdPreview")->rowCount(), 0);

    RunAndWait();
    TOutputDlg* convert = wizard.ConvertDialog();
    EXPECT_TRUE(Child<QPlainTextEdit>(convert, "memOutput")->toPlainText().contains(QStringLiteral("3 records")))
        << Child<QPlainTextEdit>(convert, "memOutput")->toPlainText().toStdString();
    // After a run that ends normally, the percent label reads a full 100 %.
    EXPECT_EQ(Child<QLabel>(convert, "lblPercent")->text(), QStringLiteral("100 %"));
    EXPECT_EQ(Number("select count(*) from wiz_orders"), "3");
    EXPECT_EQ(Number("select customer_city from wiz_orders where id = 2"), "São Paulo");
    // coalesce turns SQL null into the text "null", so a JSON null is told apart from an empty
    // string in the one text value Number returns.
    EXPECT_EQ(Number("select coalesce(total::text, 'null') from wiz_orders where id = 3"), "null");
    // Once the run has ended, these buttons are back on and Stop is off.
    for (const char* button : {"btnBack", "btnClose", "btnSaveSession", "btnView"})
        EXPECT_TRUE(Child<QPushButton>(convert, button)->isEnabled()) << button;
    EXPECT_FALSE(Child<QPushButton>(convert, "btnStop")->isEnabled());

    // Save Session, then Close: the saved session is unchanged, so no question.
    const std::string saved = Home->file("orders session.jif");
    // The answer is queued before the click. The save dialog the click opens takes it from Saves
    // and runs its name check on the queued path.
    Dialogs->Saves.push_back({TSaveDialogButton::Ok, saved});
    Click("btnSaveSession");
    ASSERT_TRUE(std::filesystem::exists(saved));
    Click("btnClose");
    // The QPointer turns null once the wizard object is deleted, which is how a finished close is
    // seen.
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(Dialogs->YesNo.empty());

    // The same session from the command line, into the second table.
    EXPECT_EQ(RunSavedSession(saved, "wiz_orders_cli"), 0);
    EXPECT_EQ(Number("select count(*) from wiz_orders_cli"), "3");
    // except keeps the wizard rows that have no equal row in the second table. With both counts at
    // 3 and id a primary key, 0 means the two loads are the same rows.
    EXPECT_EQ(Number("select count(*) from (select * from wiz_orders except select * from wiz_orders_cli) d"), "0");
}

TEST_F(WizardDbTest, NextAndBackKeepAStepWhoseChecksFailAndWalkTheSteps)
{
    Sql("drop table if exists wiz_rules; " + Format(kOrdersTable, "wiz_rules"));
    const std::string file = Home->write("orders.json", kOrders);
    TConvertWizard& wizard = NewWizard();
    TWizardDlg* source = Visible();

    // Next with no file chosen keeps the step and says why in a box. ScriptedMessages records the
    // box's text instead of showing it.
    Click("btnNext");
    EXPECT_EQ(Visible(), source);
    ASSERT_FALSE(ScriptedMessages().Texts().empty());
    EXPECT_EQ(ScriptedMessages().Texts().back(), QStringLiteral("Please select data file."));

    // Clearing before each check lets back() and the equality checks see only the box the next
    // click gives.
    ScriptedMessages().Clear();
    auto* edit = Child<QLineEdit>(source, "edtDataFile");
    // The named file does not exist, so the step's existence check refuses it. The message quotes
    // the full path.
    edit->setText(QString::fromStdString(Home->file("missing.json")));
    Click("btnNext");
    EXPECT_EQ(Visible(), source);
    ASSERT_FALSE(ScriptedMessages().Texts().empty());
    EXPECT_EQ(ScriptedMessages().Texts().back(),
              "Json File: \"" + QString::fromStdString(Home->file("missing.json")) + "\" not exists.");

    // The edit is emptied first because OpenFileAt types the file into it, and typed keys would be
    // added to the old text.
    edit->clear();
    OpenFileAt(file, {"{}", "orders"}, 2);
    Click("btnNext");
    TWizardDlg* target = Visible();
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));

    ScriptedMessages().Clear();
    Click("btnNext");
    EXPECT_EQ(Visible(), target);
    // Exactly one box is expected: the target step refuses Next until a table is chosen.
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{QStringLiteral("select table name")});

    Choose(Child<QComboBox>(target, "cbbDestTable"), QStringLiteral("wiz_rules"));
    auto* key = Child<QComboBox>(target, "cbbUpdateKey");
    // The update-key box is hidden for every load type except Update.
    EXPECT_TRUE(key->isHidden());
    Choose(Child<QComboBox>(target, "cbbLoadType"), QStringLiteral("Update"));
    EXPECT_FALSE(key->isHidden());
    // The table's key column comes first, so "id" is item 0.
    EXPECT_EQ(key->itemText(0), QStringLiteral("id")) << "key columns first";
    ScriptedMessages().Clear();
    Click("btnNext");
    EXPECT_EQ(Visible(), target);
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{QStringLiteral("select update key")});
    // Switching to Replace hides the key box again, and with it the update-key check that kept the
    // step.
    Choose(Child<QComboBox>(target, "cbbLoadType"), QStringLiteral("Replace"));
    EXPECT_TRUE(key->isHidden());

    // Back and then two Nexts walk the steps again with the choices kept, so no check stops them.
    Click("btnBack");
    EXPECT_EQ(Visible(), source);
    Click("btnNext");
    Click("btnNext");
    EXPECT_EQ(Visible(), wizard.SummaryDialog());
    Click("btnBack");
    EXPECT_EQ(Visible(), target);

    // Cancel on any step closes the whole wizard without a question.
    Click("btnCancel");
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_EQ(Dialogs->SaveDialogs, 0);
}

TEST_F(WizardDbTest, StopEndsALongRunAndTheOutputSaysStopped)
{
    Sql("drop table if exists wiz_big; create table wiz_big (id integer, name text, value text)");
    // A million one-line records make the run last long enough for Stop to land mid-run. The inner
    // block closes the stream, so the whole file is on disk before the wizard reads it.
    const std::string file = Home->file("big.json");
    {
        std::ofstream out(file);
        for (int i = 0; i < 1000000; ++i)
            out << "{\"id\": " << i << ", \"name\": \"n" << i << "\", \"value\": \"some text to load\"}\n";
    }
    // The run reports its state in this window's title, which is checked once the run has stopped.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Tarnwick"));
    TConvertWizard& wizard = NewWizard();
    // For a file of one object per line, the root "[]" at sublevel 1 makes each line one record.
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    SetTarget(QStringLiteral("wiz_big"));
    Click("btnNext");
    // Next from the summary starts the run, so it is already running when Next returns.
    Click("btnNext");
    TOutputDlg* convert = wizard.ConvertDialog();
    ASSERT_TRUE(convert->Running());
    // While the run goes, these buttons are off; only Stop can act.
    for (const char* button : {"btnBack", "btnClose", "btnSaveSession", "btnView"})
        EXPECT_FALSE(Child<QPushButton>(convert, button)->isEnabled()) << button;
    auto* status = Child<QLabel>(convert, "lblMessage");
    // The status reads "records /" only once positions are being posted. This makes Stop come
    // after records have begun to flow.
    ASSERT_TRUE(WaitFor([status] { return status->text().contains(QStringLiteral("records /")); }, 30000));

    // The loop stops at the next record; the end then waits only for the
    // server to take the rows already on their way, which on a busy machine
    // can pass a second: the bound here is only that the run ends.
    Click("btnStop");
    ASSERT_TRUE(WaitFor([convert] { return !convert->Running(); }, 10000));
    const QString output = Child<QPlainTextEdit>(convert, "memOutput")->toPlainText();
    EXPECT_TRUE(output.contains(QStringLiteral("Stopped"))) << output.toStdString();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("TarnwickConvert Stop"));
    // A count below the million shows that Stop cut the load short.
    EXPECT_LT(std::stol(Number("select count(*) from wiz_big")), 1000000);
    EXPECT_TRUE(Child<QPushButton>(convert, "btnClose")->isEnabled());
}

// The run's connection is tested before each run and reopened once: a
// connection the server dropped is reopened and the run loads; one that cannot
// be reopened loads nothing, says why in a box and leaves the step usable.
TEST_F(WizardDbTest, ARunFirstChecksItsConnectionAndReopensItOnce)
{
    Sql("drop table if exists wiz_check; create table wiz_check (id integer)");
    // Three one-line records give the 3 rows expected after the first case.
    const std::string file = Home->write("check.json", "{\"id\": 1}\n{\"id\": 2}\n{\"id\": 3}\n");
    TConvertWizard& wizard = NewWizard();
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    SetTarget(QStringLiteral("wiz_check"));
    Click("btnNext");
    ASSERT_NE(wizard.Database(), nullptr);
    TDBLogon& logon = wizard.Database()->GetLogon();
    struct TCase {
        const char* Name;
        bool ReopenFails;
        const char* Rows;
    };
    // Both cases expect 3 rows. The first case reconnects and loads 3. The second loads nothing,
    // so the table still holds the first case's 3.
    for (const TCase& c : {TCase{"reopened", false, "3"}, TCase{"cannot reopen", true, "3"}}) {
        SCOPED_TRACE(c.Name);
        ScriptedMessages().Clear();
        // This is the server process of the wizard's own connection, the one the run uses.
        const std::string pid = logon.Connection().Execute("select pg_backend_pid()").Value(0, 0);
        if (c.ReopenFails)
            logon.Connection().Password = "not the password";
        // The backend is ended through the fixture's check connection. The wait until it leaves
        // pg_stat_activity makes sure the run finds the connection dropped.
        Sql("select pg_terminate_backend(" + pid + ")");
        ASSERT_TRUE(WaitFor([&] { return Number("select count(*) from pg_stat_activity where pid = " + pid) == "0"; }));
        RunAndWait();
        TOutputDlg* convert = wizard.ConvertDialog();
        EXPECT_EQ(Number("select count(*) from wiz_check"), c.Rows);
        // The wizard's connection is up again only when the reopen worked.
        EXPECT_EQ(logon.IsConnected(), !c.ReopenFails);
        EXPECT_TRUE(Database->GetLogon().IsConnected()) << "the main connection is not the wizard's";
        if (c.ReopenFails) {
            ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
            EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Error);
            // The box is expected to name the password as the cause, never its value.
            EXPECT_TRUE(ScriptedMessages().Texts()[0].contains(QStringLiteral("password")))
                << ScriptedMessages().Texts()[0].toStdString();
            EXPECT_FALSE(ScriptedMessages().Texts()[0].contains(QStringLiteral("not the password")));
        } else {
            EXPECT_TRUE(ScriptedMessages().Asked().empty());
        }
        for (const char* button : {"btnBack", "btnClose"})
            EXPECT_TRUE(Child<QPushButton>(convert, button)->isEnabled()) << button;
        // Back leaves the output step for the summary, so the next case's RunAndWait starts a new
        // run.
        Click("btnBack");
    }
    // What the user chose is all still there for the next try.
    Click("btnBack");
    TWizardDlg* target = Visible();
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestTable")->currentText(), QStringLiteral("wiz_check"));
}

// A wizard loads through a connection of its own, opened with the main
// connection's settings, so that the main window's catalogue reads on their
// worker never share a connection with the run; closing the wizard closes it.
TEST_F(WizardDbTest, AWizardLoadsThroughAConnectionOfItsOwnWhileTheMainOneReadsAndClosesItWhenItGoes)
{
    // loaded_by defaults to the inserting server process, so every row records which connection
    // wrote it.
    Sql("drop table if exists wiz_own; create table wiz_own (id integer, loaded_by integer default pg_backend_pid())");
    std::string records;
    // 2000 records keep the run going long enough for the reader thread to read alongside it.
    for (int i = 1; i <= 2000; ++i)
        records += "{\"id\": " + std::to_string(i) + "}\n";
    const std::string file = Home->write("own.json", records);
    const std::string mainPid = Database->GetConnection().Execute("select pg_backend_pid()").Value(0, 0);

    TConvertWizard& wizard = NewWizard();
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    SetTarget(QStringLiteral("wiz_own"));
    Click("btnNext");

    // The main window's catalogue reads, as its worker makes them, all through the run.
    std::atomic<bool> runEnded{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrongReads{0};
    // The thread reads the main connection's table list until the run ends. A missing table or any
    // exception counts as a wrong read. The do-while makes at least one read even if the run is
    // already over, which is what keeps reads above 0.
    std::thread reader([&] {
        do {
            try {
                const auto tables = Database->GetDictionary().GetTables("public");
                if (std::find(tables.begin(), tables.end(), "wiz_own") == tables.end())
                    ++wrongReads;
            } catch (const std::exception&) {
                ++wrongReads;
            }
            ++reads;
        } while (!runEnded);
    });
    RunAndWait();
    // The flag is set only after the run has ended, and join comes before the counters are read.
    runEnded = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_TRUE(ScriptedMessages().Asked().empty());

    ASSERT_EQ(Number("select count(*) from wiz_own"), "2000");
    // One distinct process means every row came through one connection.
    EXPECT_EQ(Number("select count(distinct loaded_by) from wiz_own"), "1");
    const std::string wizardPid = Number("select min(loaded_by) from wiz_own");
    EXPECT_NE(wizardPid, mainPid);
    // The wizard's connection is still open while the wizard is.
    EXPECT_EQ(Number("select count(*) from pg_stat_activity where pid = " + wizardPid), "1");

    Click("btnClose");
    ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(WaitFor([&] { return Number("select count(*) from pg_stat_activity where pid = " + wizardPid) == "0"; }))
        << "the wizard's connection outlives it";
    // The main connection kept its server process, so it was neither closed nor replaced by the
    // wizard.
    EXPECT_EQ(Database->GetConnection().Execute("select pg_backend_pid()").Value(0, 0), mainPid);
}

TEST_F(WizardDbTest, AFileTheReaderRefusesIsSaidInABoxAndThePageStaysUsable)
{
    // The JSON stops inside an array, so the reader refuses it.
    const std::string bad = Home->write("bad.json", "{\"a\": [1, 2,\n");
    const std::string good = Home->write("good.json", "[{\"id\": 1}]");
    NewWizard();
    TWizardDlg* source = Visible();
    // The window must be active for the typed keys to reach the edit. Tab then ends the editing,
    // which starts the read.
    ASSERT_TRUE(ActivateWindow(source));
    auto* edit = Child<QLineEdit>(source, "edtDataFile");
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromStdString(bad));
    QTest::keyClick(edit, Qt::Key_Tab);
    // The box comes only after the worker's read has failed, so the test waits for it.
    ASSERT_TRUE(WaitFor([] { return !ScriptedMessages().Asked().empty(); }));
    EXPECT_EQ(ScriptedMessages().Asked().back().Kind, TBoxKind::Error);

    edit->clear();
    OpenFileAt(good, {"[]"}, 1);
    EXPECT_EQ(Child<QLabel>(source, "lblRows")->text(), QStringLiteral("1 Rows"));

    // A second file is read on the worker too: while the edit is finished
    // nothing reads it (a read here would be a frozen window for a large
    // file, and its failure a box at once), and its failure is said once.
    ScriptedMessages().Clear();
    edit->setText(QString::fromStdString(bad));
    // Marking the text as changed, then emitting editingFinished, stands in for a user's typing.
    edit->setModified(true);
    emit edit->editingFinished();
    // Straight after the signal there is no box yet and the label reads "Reading...", so nothing
    // was read on this thread.
    EXPECT_TRUE(ScriptedMessages().Asked().empty());
    EXPECT_EQ(Child<QLabel>(source, "lblRows")->text(), QStringLiteral("Reading..."));
    ASSERT_TRUE(WaitFor([] { return !ScriptedMessages().Asked().empty(); }));
    // The extra wait lets a second box arrive if one were to come, so the count of 1 means the
    // failure is said once.
    QTest::qWait(100);
    EXPECT_EQ(ScriptedMessages().Asked().size(), 1u);
}

TEST_F(WizardDbTest, TheTreeShowsTheFilesLayoutAndSelectsTheNodeOfTheRecords)
{
    // 25 objects in one array on a single line.
    std::string array = "[";
    for (int i = 0; i < 25; ++i)
        array += (i ? ",{\"id\": " : "{\"id\": ") + std::to_string(i) + "}";
    array += "]";
    struct TCase {
        const char* Name;
        std::string Text;
        QString Root;
        QStringList Children;
        QString Selected;
        QString Rows;
    };
    // The cases are a file of lines, an object with an array member, and a top-level array. The
    // array member is the selected node in the second case.
    const std::vector<TCase> cases = {
        {"lines.json", "{\"id\": 1}\n{\"id\": 2}\n{\"id\": 3}\n", "[]", {}, "[]", "3 Rows"},
        {"one.json", "{\"people\": [{\"id\": 1}, {\"id\": 2}]}", "{}", {"people"}, "people", "2 Rows"},
        {"array.json", array, "[]", {}, "[]", "25 Rows"},
    };
    NewWizard();
    TWizardDlg* source = Visible();
    auto* edit = Child<QLineEdit>(source, "edtDataFile");
    auto* tree = Child<QTreeWidget>(source, "tvNodes");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        edit->setText(QString::fromStdString(Home->write(c.Name, c.Text)));
        edit->setModified(true);
        emit edit->editingFinished();
        ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
        QTreeWidgetItem* root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0), c.Root);
        for (int i = 0; i < c.Children.size(); ++i)
            EXPECT_EQ(root->child(i)->text(0), c.Children[i]);
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), c.Selected);
        EXPECT_EQ(Child<QLabel>(source, "lblRows")->text(), c.Rows);
    }
    // The reader offers an array of objects as one "{}": the shape of its records.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("{}"));
    EXPECT_TRUE(root->child(0)->isExpanded());
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// A record holding a large array shows its start in the grid, read from the
// array's leading elements; the session's sample keeps the whole value.
TEST_F(WizardDbTest, ARecordHoldingALargeArrayShowsItsStartAndTheSampleKeepsItWhole)
{
    std::string items = "[";
    // 30 elements with an 80-character name each. The file is too small for the usual stream
    // limits.
    for (int i = 0; i < 30; ++i)
        items += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"name\":\"" + std::string(80, 'a' + i % 26) + "\"}";
    items += "]";
    // The lowered limits make this small file take the streamed reading. They are put back right
    // after the wait, before any ASSERT can return and leave them set for later tests.
    TWholeJsonObjectReader::SetStreamLimits(0, 64);
    const std::string file = Home->write("member.json", "{\"meta\":{\"n\":1},\"items\":" + items + "}");
    TConvertWizard& wizard = NewWizard();
    TWizardDlg* source = Visible();
    auto* edit = Child<QLineEdit>(source, "edtDataFile");
    edit->setText(QString::fromStdString(file));
    edit->setModified(true);
    emit edit->editingFinished();
    auto* rows = Child<QLabel>(source, "lblRows");
    auto* options = dynamic_cast<TSourceOptions*>(wizard.Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    // The session's sample is read on a worker after the page shows the file.
    const bool shown = WaitFor(
        [rows, options] { return rows->text() == QStringLiteral("1 Rows") && !options->SampleRows.empty(); });
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
    ASSERT_TRUE(shown);
    // The reader cached for the file holds the ".items" array as a streamed array.
    ASSERT_NE(TJsonNodeCache::GetObjectReader(file)->StreamedArray({".items"}), nullptr);
    auto* grid = Child<QTableWidget>(source, "grdSheet");
    // The columns are the row number, "meta" and "items", so there are 3.
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("items"));
    // The grid cell shows only the first 600 characters of the array's text.
    EXPECT_EQ(grid->item(1, 2)->text(), QString::fromStdString(items).left(600));
    ASSERT_EQ(options->SampleRows.size(), 1u);
    EXPECT_EQ(options->OriginColumnNames, (std::vector<std::string>{"meta", "items"}));
    // The sample keeps the whole array text as the record's second value, unlike the grid.
    EXPECT_EQ(options->SampleRows[0], (std::vector<std::string>{"{\"n\":1}", items}));
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// Choosing Record On or the sublevel of a file holding a large array keeps
// the window live: the grid's rows come from the cached reading at once, and
// the session's sample, which turns a record holding the whole array into
// text, is read on a worker while the event loop turns.
TEST_F(WizardDbTest, ChoosingRecordOnOrSublevelInALargeArrayKeepsTheWindowLive)
{
    std::string items = "[";
    // A million elements make a whole-array sample slow to read, which is what the ticker below
    // measures against.
    for (int i = 0; i < 1000000; ++i)
        items += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"name\":\"n" + std::to_string(i) + "\"}";
    items += "]";
    TWholeJsonObjectReader::SetStreamLimits(0, 64);
    // The guard puts back the default limits when the test leaves this scope, on a failing ASSERT
    // as well.
    const auto limits = qScopeGuard([] {
        TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize,
                                                TJsonSkeleton::kStreamAfterBytes);
    });
    const std::string file = Home->write("nested.json", "{\"meta\":{\"n\":1},\"data\":{\"items\":" + items + "}}");
    TConvertWizard& wizard = NewWizard();
    TWizardDlg* source = Visible();
    auto* options = dynamic_cast<TSourceOptions*>(wizard.Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    OpenFileAt(file, {"{}", "data"}, 2);
    auto* recordOn = Child<QComboBox>(source, "cbbRecordOn");
    auto* sublevel = Child<QComboBox>(source, "cbbSublevel");
    auto* rows = Child<QLabel>(source, "lblRows");
    auto* grid = Child<QTableWidget>(source, "grdSheet");
    // This is the sample row expected at node data with sublevel 2, before Record On is chosen.
    const TSampleRows firstRows{{"0", "n0"}};
    ASSERT_TRUE(WaitFor([options, &firstRows] { return options->SampleRows == firstRows; }));

    // The records are the array's elements: the grid shows the first 20.
    Choose(recordOn, QStringLiteral("items"));
    EXPECT_EQ(rows->text(), QStringLiteral("1000000 Rows"));
    // One name row plus the 20 records the grid shows makes 21.
    ASSERT_EQ(grid->rowCount(), 21);
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("items.id"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("items.name"));
    for (int row = 1; row <= 20; ++row) {
        // Column 0 is the 1-based row number and the ids start at 0. Row 1 shows id "0" and name
        // "n0".
        EXPECT_EQ(grid->item(row, 0)->text(), QString::number(row));
        EXPECT_EQ(grid->item(row, 1)->text(), QString::number(row - 1));
        EXPECT_EQ(grid->item(row, 2)->text(), "n" + QString::number(row - 1));
    }
    ASSERT_TRUE(WaitFor([options] { return options->SampleRows.size() == 10; }));

    // One record holding the whole array: its sample is read while the loop turns.
    const TSampleRows whole{{items}};
    // A 0 ms timer fires on each turn of the event loop. It counts the turns taken while the
    // sample is not yet the whole array, so a count above 0 shows the loop kept turning during the
    // read.
    int ticksWhileReading = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileReading += options->SampleRows != whole; });
    ticker.start(0);
    Choose(sublevel, QStringLiteral("1"));
    // The sample is not complete when Choose returns, because it is read on a worker, not in the
    // choice's call.
    EXPECT_NE(options->SampleRows, whole);
    EXPECT_EQ(rows->text(), QStringLiteral("1 Rows"));
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("items"));
    // The grid again shows only the first 600 characters of the one record's value.
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromStdString(items).left(600));
    ASSERT_TRUE(WaitFor([options, &whole] { return options->SampleRows == whole; }));
    EXPECT_GT(ticksWhileReading, 0);
    EXPECT_EQ(options->OriginColumnNames, std::vector<std::string>{"items"});
    ticker.stop();

    // Closing while such a sample is read neither hangs nor crashes.
    Choose(sublevel, QStringLiteral("2"));
    ASSERT_TRUE(WaitFor([options, &firstRows] { return options->SampleRows == firstRows; }));
    Choose(sublevel, QStringLiteral("1"));
    source->close();
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// The page reads on the GUI thread only what the worker has read: a file
// changed since it was shown is read again there when a node is chosen.
TEST_F(WizardDbTest, AFileChangedSinceItWasShownIsReadAgainOnTheWorker)
{
    const std::string file = Home->write("people.json", "{\"people\": [{\"id\": 1}, {\"id\": 2}]}");
    NewWizard();
    TWizardDlg* source = Visible();
    auto* edit = Child<QLineEdit>(source, "edtDataFile");
    auto* tree = Child<QTreeWidget>(source, "tvNodes");
    auto* rows = Child<QLabel>(source, "lblRows");
    edit->setText(QString::fromStdString(file));
    edit->setModified(true);
    emit edit->editingFinished();
    ASSERT_TRUE(WaitFor([rows] { return rows->text() == QStringLiteral("2 Rows"); }));

    // The file is written anew after it was shown, now with three records.
    Home->write("people.json", "{\"people\": [{\"id\": 1}, {\"id\": 2}, {\"id\": 3}]}");
    // Choosing the root node makes the page find the file changed. It reads it again on the worker
    // and selects the records node again.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(rows->text(), QStringLiteral("Reading..."));
    ASSERT_TRUE(WaitFor([rows] { return rows->text() == QStringLiteral("3 Rows"); }));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("people"));
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// The session's sample is kept while its settings and the file stay as they
// were; a file written anew since gives its new rows at Next.
TEST_F(WizardDbTest, TheSessionsSampleFollowsAFileWrittenAnew)
{
    const std::string file = Home->write("people.json", "{\"people\": [{\"id\": 1}, {\"id\": 2}]}");
    TConvertWizard& wizard = NewWizard();
    OpenFileAt(file, {"{}", "people"}, 1);
    auto* options = dynamic_cast<TSourceOptions*>(wizard.Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    const TSampleRows before{{"1"}, {"2"}};
    ASSERT_TRUE(WaitFor([options, &before] { return options->SampleRows == before; }));

    // The new content has an added "name" field and a different record.
    Home->write("people.json", "{\"people\": [{\"id\": 7, \"name\": \"x\"}]}");
    Click("btnNext");
    // The first step is the source step, so any other visible step means Next went on.
    ASSERT_NE(Visible(), wizard.Steps().front());
    EXPECT_EQ(options->OriginColumnNames, (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(options->SampleRows, (TSampleRows{{"7", "x"}}));
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

TEST_F(WizardDbTest, ClosingDuringARunAsksFirstAndThenStopsTheRun)
{
    Sql("drop table if exists wiz_close; create table wiz_close (id integer, name text)");
    const std::string file = Home->file("close.json");
    {
        std::ofstream out(file);
        // 500000 records keep the run going while the close is answered.
        for (int i = 0; i < 500000; ++i)
            out << "{\"id\": " << i << ", \"name\": \"n" << i << "\"}\n";
    }
    TConvertWizard& wizard = NewWizard();
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    SetTarget(QStringLiteral("wiz_close"));
    Click("btnNext");
    Click("btnNext");
    TOutputDlg* convert = wizard.ConvertDialog();
    ASSERT_TRUE(convert->Running());

    // The answer is queued before close, and the question the close asks takes it.
    ScriptedMessages().AnswerNext(TMessageAnswer::No);
    convert->close();
    // After No, the run goes on and the window stays up.
    EXPECT_TRUE(convert->isVisible()) << "No keeps the run and the wizard";
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Question);

    ScriptedMessages().AnswerNext(TMessageAnswer::Yes);
    convert->close();
    // Yes stops the run and then deletes the wizard, within 10 s.
    ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }, 10000));
    EXPECT_LT(std::stol(Number("select count(*) from wiz_close")), 500000);
    // Closing during a run asks only the run question and opens no save dialog.
    EXPECT_EQ(Dialogs->SaveDialogs, 0);
}

TEST(RunDisplay, ChangesTheControlsAtMostTwentyTimesASecondHoweverFastTheRecordsGo)
{
    QProgressBar bar;
    QLabel status, percent, error;
    QPlainTextEdit output;
    TRunDisplay display(&bar, &status, &output, &percent, &error);
    QElapsedTimer clock;
    clock.start();
    // The total of 1000000 is the "/ 1000000 records" the status shows.
    display.PostStart(1000000);
    // Positions are posted as fast as the loop runs for 500 ms, with a line every 1000. Events are
    // processed every 5000 so the display's timer can fire.
    for (int i = 1; clock.elapsed() < 500; ++i) {
        display.PostPosition(i);
        if (i % 1000 == 0)
            display.PostLine("line " + std::to_string(i));
        if (i % 5000 == 0)
            QCoreApplication::processEvents();
    }
    // Two ticks are waited so a pending update has been shown before counting.
    QTest::qWait(2 * TRunDisplay::TickMs);
    // The bound is ticks per second times elapsed seconds, plus 2. For instance, were TickMs 50
    // with 600 ms elapsed, 1000/50 = 20 and 20*600/1000 = 12, so at most 14 updates are allowed.
    EXPECT_LE(display.Updates(), 1000 / TRunDisplay::TickMs * clock.elapsed() / 1000 + 2);
    EXPECT_GT(display.Updates(), 0);
    EXPECT_TRUE(status.text().contains(QStringLiteral(" records / 1000000 records")));
}

TEST_F(WizardDbTest, CloseAsksToSaveAndASaveThatCannotBeWrittenShowsWhyAndKeepsTheWizard)
{
    Sql("drop table if exists wiz_save; " + Format(kOrdersTable, "wiz_save"));
    const std::string file = Home->write("orders.json", kOrders);
    TConvertWizard& wizard = NewWizard();
    OpenFileAt(file, {"{}", "orders"}, 2);
    Click("btnNext");
    SetTarget(QStringLiteral("wiz_save"));
    Click("btnNext");
    RunAndWait();

    // A name that cannot be created is refused by the dialog; then a folder
    // where a file was expected passes the dialog but cannot be written.
    const std::string folder = Home->file("taken.jif");
    std::filesystem::create_directories(folder);
    // One yes answers the question the close asks about saving.
    Dialogs->YesNo.push_back(true);
    // The parent "plain" is a file, so nothing can be created under it. The dialog's check refuses
    // this name, and the second queued answer is taken instead.
    Dialogs->Saves.push_back({TSaveDialogButton::Ok, Home->write("plain", "x") + "/inside/s.jif"});
    Dialogs->Saves.push_back({TSaveDialogButton::Ok, folder});
    ScriptedMessages().Clear();
    Click("btnClose");
    ASSERT_EQ(Dialogs->CheckMessages.size(), 1u);
    // rfind at position 0 returning 0 is a starts-with test.
    EXPECT_EQ(Dialogs->CheckMessages[0].rfind("Can not create Session file \"", 0), 0u) << Dialogs->CheckMessages[0];
    ASSERT_FALSE(Wizard.isNull()) << "the wizard stays open";
    EXPECT_TRUE(wizard.ConvertDialog()->isVisible());
    // The write that failed is said in one error box, and the wizard is kept.
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Error);

    // Saved elsewhere with "Save && Make Batch File": the batch file hook gets
    // the saved file, and the wizard closes.
    std::string batchFor;
    // The hook records the path it is given in a local. It is reset right after the click so the
    // lambda is not left installed once the test ends.
    SetMakeBatchFileHook([&batchFor](const std::string& file) { batchFor = file; });
    const std::string good = Home->file("good.jif");
    Dialogs->YesNo.push_back(true);
    Dialogs->Saves.push_back({TSaveDialogButton::SaveAndMakeBatchFile, good});
    Click("btnClose");
    SetMakeBatchFileHook(nullptr);
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(std::filesystem::exists(good));
    EXPECT_EQ(batchFor, good);
}

TEST_F(WizardDbTest, ASavedSessionOpensAtItsSummaryWalksBackWithItsValuesAndRunsTheSameLoad)
{
    Sql("drop table if exists wiz_reopen; " + Format(kOrdersTable, "wiz_reopen"));
    const std::string file = Home->write("orders.json", kOrders);
    const std::string session = Home->write("reopen.jif", OrdersSession(file, "wiz_reopen"));
    // The opened session takes the place of NewWizard. The QPointer follows it so its deletion can
    // be seen.
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(session));
    ASSERT_FALSE(Wizard.isNull());
    ASSERT_TRUE(WaitFor([this] { return Visible() == Wizard->SummaryDialog(); }));
    const QString description = Child<QPlainTextEdit>(Visible(), "memSummary")->toPlainText();
    EXPECT_TRUE(description.contains(QStringLiteral("wiz_reopen"))) << description.toStdString();

    Click("btnBack");
    TWizardDlg* target = Visible();
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestTable")->currentText(), QStringLiteral("wiz_reopen"));
    // A session without a field list shows the map its run makes: by names.
    const QAbstractItemModel* fields = Child<QTableView>(target, "grdFields")->model();
    // The map has four rows, id, customer.name, customer.city and total, so the second row is
    // customer.name.
    ASSERT_EQ(fields->rowCount(), 4);
    EXPECT_EQ(fields->index(1, 1).data().toString(), QStringLiteral("customer.name"));
    EXPECT_EQ(fields->index(1, 2).data().toString(), QStringLiteral("customer_name"));
    Click("btnBack");
    TWizardDlg* source = Visible();
    ASSERT_EQ(source->objectName(), QStringLiteral("TOpenJsonDlg"));
    EXPECT_EQ(Child<QLineEdit>(source, "edtDataFile")->text(), QString::fromStdString(file));
    // The page reads the session's file on its worker.
    ASSERT_TRUE(WaitFor([source] { return Child<QTreeWidget>(source, "tvNodes")->topLevelItemCount() == 1; }));
    EXPECT_EQ(Child<QComboBox>(source, "cbbSublevel")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(source, "lblRows")->text(), QStringLiteral("3 Rows"));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ScriptedMessages().Texts().empty()) << ScriptedMessages().Texts().front().toStdString();

    Click("btnNext");
    Click("btnNext");
    RunAndWait();
    EXPECT_EQ(Number("select count(*) from wiz_reopen"), "3");
    EXPECT_EQ(Number("select customer_name from wiz_reopen where id = 1"), "Ada");
}

// A saved session's file is read on the source page's worker: the summary
// shows before the page has read it, what a run or the close question saves
// from the pages meanwhile keeps the session's choices, and the page shows
// them once the file is read.
TEST_F(WizardDbTest, ASavedSessionsFileIsReadOnTheWorkerAndItsChoicesShownOnceRead)
{
    Sql("drop table if exists wiz_saved; " + Format(kOrdersTable, "wiz_saved"));
    const std::string file = Home->write("orders.json", kOrders);
    const std::string session = Home->write("saved.jif", OrdersSession(file, "wiz_saved"));
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(session));
    // The cast gives access to SourceDialog, which is needed to reach the source page before it is
    // shown.
    auto* wizard = dynamic_cast<T1To1Wizard*>(Wizard.data());
    ASSERT_NE(wizard, nullptr);
    TWizardDlg* source = wizard->SourceDialog();
    auto* rows = Child<QLabel>(source, "lblRows");
    auto* tree = Child<QTreeWidget>(source, "tvNodes");
    auto* options = dynamic_cast<TJsonSourceOptions*>(wizard->Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    QString rowsAtShow;
    int treeAtShow = -1;
    std::string itemSaved;
    int sublevelSaved = 0;
    // The callback runs in the show event of the summary, before the loop turns. It records what
    // the page holds then and saves the session options from the pages, to see whether that saving
    // keeps the session's choices.
    TOnShow onShow(wizard->SummaryDialog(), [&] {
        rowsAtShow = rows->text();
        treeAtShow = tree->topLevelItemCount();
        wizard->Configuration().FormMapper().SaveSessionOptions();
        itemSaved = options->DataItem;
        sublevelSaved = options->Sublevel;
    });
    ASSERT_TRUE(WaitFor([&] { return Visible() == wizard->SummaryDialog(); }));
    // When the summary is shown, the page has not yet read the file.
    EXPECT_EQ(rowsAtShow, QStringLiteral("Reading..."));
    EXPECT_EQ(treeAtShow, 0);
    EXPECT_EQ(itemSaved, "{}|orders");
    EXPECT_EQ(sublevelSaved, 2);

    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    EXPECT_EQ(Child<QComboBox>(source, "cbbSublevel")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(rows->text(), QStringLiteral("3 Rows"));
    auto* grid = Child<QTableWidget>(source, "grdSheet");
    // Once the file has been read, the grid shows the name row and the three orders, with id 1 in
    // the first record row.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(CellText(grid, 1, 1), QStringLiteral("1"));
    EXPECT_EQ(options->DataItem, "{}|orders");
    EXPECT_EQ(options->Sublevel, 2);
    EXPECT_TRUE(ScriptedMessages().Texts().empty()) << ScriptedMessages().Texts().front().toStdString();

    RunAndWait();
    EXPECT_EQ(Number("select count(*) from wiz_saved"), "3");
    EXPECT_EQ(Number("select customer_name from wiz_saved where id = 3"), "Grace");
}

// A file named by the program (a download, a folder's first file) is read on
// the worker as a typed one: Next keeps the step until it is shown, the page
// then tells what it shows, and closing the wizard while a file is read
// neither hangs nor crashes.
TEST_F(WizardDbTest, AFileNamedByTheProgramIsReadOnTheWorkerAndNextWaitsForIt)
{
    const std::string file = Home->write("people.json", "{\"people\": [{\"id\": 1}, {\"id\": 2}]}");
    TConvertWizard& wizard = NewWizard();
    TWizardDlg* source = Visible();
    // The source-set controller is what names a file for the program, without the edit.
    auto& sourceSet = dynamic_cast<T1ItemSourceSetController&>(
        *wizard.Configuration().Controller(TConvertSessionViewConfiguration::SourceSet));
    auto* options = dynamic_cast<TJsonSourceOptions*>(wizard.Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    auto* rows = Child<QLabel>(source, "lblRows");
    auto* tree = Child<QTreeWidget>(source, "tvNodes");

    sourceSet.Source().SetFileName(file);
    EXPECT_EQ(rows->text(), QStringLiteral("Reading..."));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The button is clicked directly, not through Click, which waits for the read. Next therefore
    // arrives while the file is still being read.
    Child<QPushButton>(source, "btnNext")->click();
    EXPECT_EQ(rows->text(), QStringLiteral("Reading...")) << "Next came after the read";
    EXPECT_EQ(Visible(), source);
    // The options take the file only once the page has shown it.
    EXPECT_TRUE(options->SourceFile.empty());

    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    EXPECT_EQ(rows->text(), QStringLiteral("2 Rows"));
    EXPECT_EQ(options->SourceFile, file);
    EXPECT_EQ(options->DataItem, "{}|people");
    Click("btnNext");
    EXPECT_EQ(Visible()->objectName(), QStringLiteral("TSetTableDlg"));
    Click("btnBack");

    // A second named file is still being read when the window closes.
    sourceSet.Source().SetFileName(Home->write("other.json", "[{\"id\": 3}]"));
    EXPECT_EQ(rows->text(), QStringLiteral("Reading..."));
    source->close();
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// The session is read on a worker: the opening call returns before it has
// been read, and a file that cannot be read is shown afterwards, ending the
// wizard.
TEST_F(WizardDbTest, ASessionIsReadAfterTheOpeningCallReturnsAndAFailedReadIsShownThen)
{
    Sql("drop table if exists wiz_later; " + Format(kOrdersTable, "wiz_later"));
    const std::string good = Home->write("later.jif", OrdersSession(Home->write("orders.json", kOrders), "wiz_later"));
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(good));
    ASSERT_FALSE(Wizard.isNull());
    // Straight after the opening call, the session is still being read and no step is visible.
    EXPECT_TRUE(Wizard->Opening());
    EXPECT_EQ(Visible(), nullptr);
    ASSERT_TRUE(WaitFor([this] { return Visible() == Wizard->SummaryDialog(); }));
    EXPECT_FALSE(Wizard->Opening());
    EXPECT_TRUE(ScriptedMessages().Texts().empty()) << ScriptedMessages().Texts().front().toStdString();
    // Deleting through the pointer ends this wizard and nulls the QPointer before the next session
    // is opened.
    delete Wizard.data();

    // The session is well formed, but its data file stops inside an array.
    const std::string bad = Home->write("bad.jif", OrdersSession(Home->write("bad.json", "{\"orders\": [1, "), "wiz_later"));
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(bad));
    ASSERT_FALSE(Wizard.isNull());
    // The failure is not said during the opening call, only later.
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
    ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Error);
}

TEST_F(WizardDbTest, ASessionsRowChoiceInAnyCaseShowsAsPartWithItsCounts)
{
    Sql("drop table if exists wiz_part; " + Format(kOrdersTable, "wiz_part"));
    const std::string file = Home->write("orders.json", kOrders);
    const std::string session =
        Home->write("part.jif", OrdersSession(file, "wiz_part", "LoadRowsType=part\nLoadRows=2\nSkipRows=1\n"));
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(session));
    ASSERT_FALSE(Wizard.isNull());
    ASSERT_TRUE(WaitFor([this] { return Visible() == Wizard->SummaryDialog(); }));
    EXPECT_EQ(Child<QComboBox>(Visible(), "cbbConvertRows")->currentText(), QStringLiteral("Part"));
    EXPECT_EQ(Child<QSpinBox>(Visible(), "edtConvertRows")->value(), 2);
    EXPECT_EQ(Child<QSpinBox>(Visible(), "edtSkipRows")->value(), 1);
}

// Choosing a log file checks that it can be written and empties no file: not
// the session's earlier log when the session opens, not an existing file
// picked by mistake (here the source itself).
TEST_F(WizardDbTest, TheLogFileFieldEmptiesNoFile)
{
    // Reads a whole file as bytes, to check that it was not emptied.
    const auto content = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Sql("drop table if exists wiz_logged; " + Format(kOrdersTable, "wiz_logged"));
    const std::string file = Home->write("orders.json", kOrders);
    // The earlier log has content, which must survive the session being opened.
    const std::string log = Home->write("earlier.log", "the earlier run\n");
    const std::string session = Home->write("logged.jif", OrdersSession(file, "wiz_logged", {}, log));
    Wizard = OpenSession1To1(nullptr, Database.get(), {}, QString::fromStdString(session));
    ASSERT_FALSE(Wizard.isNull());
    ASSERT_TRUE(WaitFor([this] { return Visible() == Wizard->SummaryDialog(); }));
    auto* edit = Child<QLineEdit>(Visible(), "edtLogFile");
    EXPECT_EQ(edit->text(), QString::fromStdString(log));
    EXPECT_EQ(content(log), "the earlier run\n");

    // The edit is filled by its browse button's file dialog.
    edit->setText(QString::fromStdString(file));
    EXPECT_EQ(content(file), kOrders);
    EXPECT_TRUE(ScriptedMessages().Texts().empty());

    // A path in a folder that does not exist gives one box and empties the edit.
    edit->setText(QString::fromStdString(Home->file("no/such/folder/run.log")));
    ASSERT_EQ(ScriptedMessages().Texts().size(), 1u);
    EXPECT_TRUE(ScriptedMessages().Texts().front().startsWith(QStringLiteral("Can not create log file \"")))
        << ScriptedMessages().Texts().front().toStdString();
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace tarnwick::test
