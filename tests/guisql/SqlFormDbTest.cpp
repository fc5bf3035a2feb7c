// The SQL window driven through its controls against the test server.
#include "guisupport/ScriptedMessageService.h"
#include "guisupport/WaitFor.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include "connection/Connection.h"
#include "session/MruList.h"
#include "sqlconsole/PanDBGrid.h"
#include "sqlconsole/SqlForm.h"
#include "sqlconsole/SqlGridModel.h"
#include "sqlconsole/TextViewerForm.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace tarnwick::test {
namespace {

// Looks up a child by objectName. A miss is recorded as a failure and returns null, so callers
// that dereference must assert first.
template <class T>
T* Find(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives every test its own schema, config folder and open connection, plus a shown SQL window that
// uses the same connection settings.
class SqlFormDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        // The config folder is this test's own, so settings the window writes, such as its recent
        // files, stay in the temporary home.
        Home = std::make_unique<TempDir>();
        ::setenv("XDG_CONFIG_HOME", Home->file("config").c_str(), 1);
        // A schema of the test's own, as test programs run side by side: every
        // connection of the test (the window's too) finds its tables there first.
        Schema = std::string("sqlwin_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The schema name is used unquoted, both in SQL and in search_path. For example, the first
        // test's schema becomes "sqlwin_firstworddecidesbetweenqueryandscript".
        for (char& c : Schema)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Settings left empty: libpq takes the test server's from the PG* variables.
        Db.Open();
        // Dropping first removes a schema left behind by an earlier run of the same test.
        Db.Execute("drop schema if exists " + Schema + " cascade; create schema " + Schema);
        ::setenv("PGOPTIONS", ("-c search_path=" + Schema).c_str(), 1);
        // libpq reads PGOPTIONS when it connects, so Db is reopened to take up the new
        // search_path, and so is every connection opened after it.
        Db.Close();
        Db.Open();
        Form = std::make_unique<TSqlForm>();
        Form->SetConnectionSettings(Db);
        Form->resize(900, 700);
        Form->show();
        // Keys reach the window's shortcuts only while it is the active window.
        ASSERT_TRUE(ActivateWindow(Form.get()));
    }

    void TearDown() override
    {
        // The window goes first, before the environment is reset and the schema dropped.
        Form.reset();
        ::unsetenv("PGOPTIONS");
        // The drop runs only when Db is open; the check covers a SetUp that ended before it opened
        // Db.
        if (Db.IsOpen())
            Db.Execute("drop schema if exists " + Schema + " cascade");
    }

    QsciScintilla* Editor() const { return Find<QsciScintilla>(Form.get(), "edtSql"); }
    QPlainTextEdit* Info() const { return Find<QPlainTextEdit>(Form.get(), "memInfo"); }
    QWidget* GridPanel() const { return Find<QWidget>(Form.get(), "pnlGrid"); }
    TPanDBGrid& Grid() const { return Form->Grid(); }
    // Red text in the info memo marks a failed run.
    bool InfoIsRed() const { return Info()->palette().color(QPalette::Text) == QColor(Qt::red); }

    // Types the text into the editor and runs it with the Run button; waits for the end.
    void Run(const QString& text)
    {
        Editor()->setText(text);
        QTest::mouseClick(Find<QToolButton>(Form.get(), "tbRun"), Qt::LeftButton);
        // Waits up to sixty seconds for the run to end.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Running(); }, 60000));
    }

    // Reads the count as text from the first cell and converts it to a number.
    long long Count(const std::string& table) { return std::stoll(Db.Execute("select count(*) from " + table).Value(0, 0)); }

    std::unique_ptr<TempDir> Home;
    std::string Schema;
    TConnection Db;
    std::unique_ptr<TSqlForm> Form;
};

TEST_F(SqlFormDbTest, FirstWordDecidesBetweenQueryAndScript)
{
    struct Case {
        const char* text;
        bool grid;
    };
    // Leading blanks and a mixed-case SELECT still show the grid. A statement starting with "with"
    // runs as a script: the info memo shows "0 Affected" and the grid stays hidden.
    const Case cases[] = {
        {"   \n\t SeLeCt 1 as a", true},
        {"SELECT 2 as a", true},
        {"with x as (select 1 as a) select a from x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run(QString::fromLatin1(c.text));
        EXPECT_EQ(GridPanel()->isVisible(), c.grid);
        // The grid panel and the info memo are shown one at a time, never both.
        EXPECT_NE(Info()->isVisible(), c.grid);
        if (c.grid) {
            EXPECT_EQ(Grid().Model().rowCount(), 1);
            EXPECT_TRUE(Find<QLabel>(Form.get(), "StatusPanel")->text().startsWith("1 record(s)  "));
        } else {
            EXPECT_TRUE(Info()->toPlainText().startsWith("0 Affected\n")) << Info()->toPlainText().toStdString();
            EXPECT_TRUE(Info()->toPlainText().endsWith(" seconds. "));
        }
    }
}

TEST_F(SqlFormDbTest, F5RunsTheSelectionOnly)
{
    Editor()->setText("select 1 as a;\nselect 1 as b from generate_series(1, 3)");
    Editor()->setSelection(1, 0, 1, 40);
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Running() && Grid().Model().rowCount() == 3; }))
        << Info()->toPlainText().toStdString();
    EXPECT_EQ(Grid().Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "b");
}

TEST_F(SqlFormDbTest, ScriptShowsTheRunningTotalEachThousandRows)
{
    Db.Execute("drop table if exists sqlwin_t; create table sqlwin_t (n int)");
    QString script;
    for (int n = 1; n <= 2500; ++n)
        script += QStringLiteral("insert into sqlwin_t values (%1);\n").arg(n);
    QStringList seen;
    // Records every text the memo shows during the run, since the running totals are later
    // replaced by the final one.
    QObject::connect(Info(), &QPlainTextEdit::textChanged, Form.get(), [&] { seen << Info()->toPlainText(); });
    Run(script);
    // The running total appears after each thousand rows, here at 1000 and 2000 of 2500.
    EXPECT_TRUE(seen.contains("Executing... 1000 Affected"));
    EXPECT_TRUE(seen.contains("Executing... 2000 Affected"));
    const QStringList lines = Info()->toPlainText().split('\n');
    // When the run ends, two lines remain: the total of 2500, then the time taken.
    ASSERT_EQ(lines.size(), 2) << Info()->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "2500 Affected");
    EXPECT_TRUE(lines[1].endsWith(" seconds. "));
    EXPECT_FALSE(InfoIsRed());
    EXPECT_EQ(Form->AffectedTotal(), 2500);
}

TEST_F(SqlFormDbTest, FailingStatementStopsTheScriptInRed)
{
    Db.Execute("drop table if exists sqlwin_t; create table sqlwin_t (n int)");
    // The first two statements insert 1 + 2 = 3 rows. The third fails, and the fourth never runs.
    Run("insert into sqlwin_t values (1);\n"
        "insert into sqlwin_t values (2), (3);\n"
        "insert into sqlwin_missing values (4);\n"
        "insert into sqlwin_t values (5);");
    EXPECT_TRUE(InfoIsRed());
    const QString text = Info()->toPlainText();
    EXPECT_TRUE(text.contains("sqlwin_missing")) << text.toStdString();
    // The total of 3 follows the error message after a blank line.
    EXPECT_TRUE(text.contains("\n\n3 Affected\n")) << text.toStdString();
    // The table confirms that exactly the three rows before the failure were inserted.
    EXPECT_EQ(Count("sqlwin_t"), 3);

    // The next run starts black on a working connection.
    Run("insert into sqlwin_t values (6)");
    EXPECT_FALSE(InfoIsRed());
    // The total counts only the new run's row.
    EXPECT_TRUE(Info()->toPlainText().startsWith("1 Affected"));
}

TEST_F(SqlFormDbTest, FailingQueryShowsItsMessageInRed)
{
    Run("select * from sqlwin_missing");
    EXPECT_TRUE(Info()->isVisible());
    EXPECT_TRUE(InfoIsRed());
    EXPECT_TRUE(Info()->toPlainText().contains("sqlwin_missing"));
    // A failing query also reports "0 Affected", in red, in the info memo.
    EXPECT_TRUE(Info()->toPlainText().contains("\n0 Affected\n"));
}

TEST_F(SqlFormDbTest, DefinedValuesAndMacros)
{
    Db.Execute("drop table if exists sqlwin_users; create table sqlwin_users (name text);"
               "insert into sqlwin_users values ('ann'), ('bob')");
    // The DEFINE line is not handed to the server, which would refuse it.
    Run("DEFINE t=sqlwin_users\nselect * from &&t order by name");
    ASSERT_TRUE(GridPanel()->isVisible()) << Info()->toPlainText().toStdString();
    EXPECT_EQ(Grid().Model().rowCount(), 2);
    // After "order by name", row 1 holds "bob".
    EXPECT_EQ(Grid().Model().CachedValue(1, 0).toString(), "bob");

    // A macro without definition is asked once with the "Set Value" box.
    ScriptedMessages().TypeNext(QStringLiteral("'ann'"));
    // `&who` appears twice but is asked for once, and both places get the same value.
    Run("select name from sqlwin_users where name = &who or name = &who");
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Title, "Set Value");
    EXPECT_EQ(ScriptedMessages().Asked()[0].Text, "Enter value for \"who\"");
    EXPECT_EQ(Grid().Model().rowCount(), 1);
}

TEST_F(SqlFormDbTest, SaveWritesTheFileAndSaysSo)
{
    // Nothing to save: no dialog, no message.
    QTest::mouseClick(Find<QToolButton>(Form.get(), "tbSave"), Qt::LeftButton);
    EXPECT_EQ(Form->findChild<QFileDialog*>(), nullptr);
    EXPECT_TRUE(ScriptedMessages().Asked().empty());

    Editor()->setText("select 1");
    QTest::mouseClick(Find<QToolButton>(Form.get(), "tbSave"), Qt::LeftButton);
    // The save dialog is found by its object name as a child of the window and must default to the
    // "sql" suffix.
    auto* dialog = Find<QFileDialog>(Form.get(), "dlgSaveSql");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->defaultSuffix(), "sql");
    const QString file = QString::fromStdString(Home->file("query.sql"));
    dialog->selectFile(file);
    // Accept is invoked as a slot, which takes the file selected above.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(readFile(file.toStdString()), "select 1");
    ASSERT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Sql File \"" + file + "\" Saved"});
    // The saved file heads the "SqlFileList" recent list.
    const std::vector<std::string> recent = TMruList("SqlFileList").Items();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front(), file.toStdString());
}

TEST_F(SqlFormDbTest, CopyOfEverythingHasAHeaderAndCrLfLines)
{
    Run("select n as a, 'x' || n as b from generate_series(1, 3) n");
    ASSERT_TRUE(GridPanel()->isVisible());
    // No selection made yet: nothing is copied.
    QApplication::clipboard()->setText("before");
    Find<QAction>(Form.get(), "actCopyGrid")->trigger();
    // Gives the copy a moment to reach the clipboard before checking that the clipboard is
    // unchanged.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // The grid's corner button selects every cell.
    auto* corner = Grid().findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    QTest::mouseClick(corner, Qt::LeftButton);
    Find<QAction>(Form.get(), "actCopyGrid")->trigger();
    // Tab separates the values and each line ends in CR LF, the title row included.
    const QString all = "a\tb\r\n1\tx1\r\n2\tx2\r\n3\tx3\r\n";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == all; }))
        << QApplication::clipboard()->text().toStdString();

    // A column title: the title and each value on its own line.
    QTest::mouseClick(Grid().horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(Grid().horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    Find<QAction>(Form.get(), "actCopyGrid")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == "b\r\nx1\r\nx2\r\nx3\r\n"; }))
        << QApplication::clipboard()->text().toStdString();

    // Past the rows the grid holds, the copy reads the cursor.
    Run("select n from generate_series(1, 2500) n");
    QTest::mouseClick(Grid().horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(Grid().horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    Find<QAction>(Form.get(), "actCopyGrid")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text().startsWith("n\r\n1\r\n2\r\n"); }));
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 2502);   // the title, 2500 values, and nothing after the last CR LF
    // Index 0 is the title, so index 2500 holds the value 2500.
    EXPECT_EQ(lines[2500], "2500");
}

TEST_F(SqlFormDbTest, IndicatorColumnWidensForRecordThousandAndStaysWide)
{
    // A fixed point size keeps the indicator column's width predictable at the 51 checked below.
    QFont font = Grid().font();
    font.setPointSize(10);
    Grid().setFont(font);
    Run("select n from generate_series(1, 2000) n");
    ASSERT_EQ(Grid().Model().rowCount(), 2000);
    // The view lays out the counted rows after the event loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid().verticalScrollBar()->maximum() > 1000; }));
    // Row index 999 is record 1000, the first with four digits.
    Grid().scrollTo(Grid().Model().index(999, 0), QAbstractItemView::PositionAtTop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Grid().verticalHeader()->width() == 51; }))
        << Grid().verticalHeader()->width();
    EXPECT_EQ(Grid().IndicatorWidth(), 51);
    Grid().scrollToTop();
    QTest::qWait(100);
    // Scrolling back to the three-digit records keeps the wider column.
    EXPECT_EQ(Grid().verticalHeader()->width(), 51);
}

TEST_F(SqlFormDbTest, ScrollingToTheEndKeepsFewRows)
{
    Run("select n, repeat('x', 50) as pad from generate_series(1, 200000) n");
    ASSERT_EQ(Grid().Model().rowCount(), 200000);
    // Waits until the view has laid out the 200000 counted rows before scrolling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid().verticalScrollBar()->maximum() > 190000; }));
    Grid().scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Grid().Model().IsCached(199999); }));
    EXPECT_EQ(Grid().Model().CachedValue(199999, 0).toString(), "200000");
    // After jumping to the end, the model holds no more than kCachedBlocks blocks of kBlockRows
    // rows.
    EXPECT_LE(Grid().Model().CachedRows(), TSqlGridModel::kCachedBlocks * TSqlGridModel::kBlockRows);
}

TEST_F(SqlFormDbTest, LongValuesOpenInTheTextViewer)
{
    // Three cells: text with a line break, bytea and an integer. The doubled backslash puts a
    // single backslash into the SQL literal.
    Run("select 'line one' || chr(10) || 'line two' as t, '\\xdeadbeef'::bytea as b, 7 as i");
    ASSERT_TRUE(GridPanel()->isVisible());
    // One viewer widget is reused for every click.
    auto* viewer = Find<TTextViewerForm>(Form.get(), "TextViewer");
    const auto clickCell = [&](int column) {
        const QRect cell = Grid().visualRect(Grid().Model().index(0, column));
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickCell(1);
    ASSERT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Text");
    // The bytea cell is shown as upper-case hex text.
    EXPECT_EQ(viewer->Memo()->toPlainText(), "DEADBEEF");
    viewer->reject();
    clickCell(0);
    EXPECT_EQ(viewer->Memo()->toPlainText(), "line one\nline two");
    viewer->reject();
    clickCell(2);
    // The integer cell does not open the viewer.
    EXPECT_FALSE(viewer->isVisible());
}

class SqlFormEditDbTest : public SqlFormDbTest {
protected:
    void SetUp() override
    {
        SqlFormDbTest::SetUp();
        // When the base setup skipped the test, the table is not made.
        if (IsSkipped())
            return;
        Db.Execute("drop table if exists sqlwin_t; create table sqlwin_t (id int primary key, name text not null, "
                   "born date); insert into sqlwin_t values (1, 'ann', '2001-02-03'), (2, 'bob', null)");
    }

    void Click(const char* action) { Find<QAction>(Form.get(), action)->trigger(); }

    // Types into the cell through its editor, as the user does.
    void Type(int row, int column, const QString& text)
    {
        // Commits any edit still open, so a value typed into the previous cell is kept.
        Grid().CommitEdit();
        const QModelIndex index = Grid().Model().index(row, column);
        Grid().setCurrentIndex(index);
        Grid().edit(index);
        // Found as the grid's, not as the focus: windows of other tests may hold the focus.
        QLineEdit* editor = nullptr;
        for (auto* child : Grid().viewport()->findChildren<QLineEdit*>())
            if (child->isVisible())
                editor = child;
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, text);
    }

    bool Post()
    {
        bool done = false;
        bool applied = false;
        QObject guard;
        // The guard disconnects the lambda on return, before the captured locals go away.
        QObject::connect(Form.get(), &TSqlForm::applyFinished, &guard, [&](bool ok) {
            done = true;
            applied = ok;
        });
        Click("navPost");
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
        return applied;
    }

    std::string Row(int id)
    {
        const TResult row = Db.Execute("select name, coalesce(born::text, 'null') from sqlwin_t where id = "
                                       + std::to_string(id));
        // Returns "none" for a missing id and shows a NULL birth date as "null".
        return row.RowCount() == 0 ? "none" : row.Value(0, 0) + " " + row.Value(0, 1);
    }
};

TEST_F(SqlFormEditDbTest, PostedEditsReachTheTable)
{
    Run("select * from sqlwin_t order by id");
    // An empty read-only label means the result can be edited.
    ASSERT_TRUE(Find<QLabel>(Form.get(), "lblReadOnly")->text().isEmpty());

    Type(0, 1, "ann o'neil");
    Type(0, 2, "");   // empty text in a date column is NULL
    ASSERT_TRUE(Post()) << Form->ApplyError().toStdString();
    EXPECT_EQ(Row(1), "ann o'neil null");
    // After the post, the grid shows the posted text.
    EXPECT_EQ(Grid().Model().data(Grid().Model().index(0, 1), Qt::DisplayRole).toString(), "ann o'neil");

    Click("navInsert");
    // Insert adds a third row at index 2.
    ASSERT_EQ(Grid().Model().rowCount(), 3);
    Type(2, 0, "3");
    Type(2, 1, "cy");
    ASSERT_TRUE(Post()) << Form->ApplyError().toStdString();
    EXPECT_EQ(Row(3), "cy null");

    Grid().setCurrentIndex(Grid().Model().index(1, 0));
    // Answers Yes to the delete confirmation.
    ScriptedMessages().AnswerNext(TMessageAnswer::Yes);
    bool deleted = false;
    QObject guard;
    QObject::connect(Form.get(), &TSqlForm::applyFinished, &guard, [&](bool ok) { deleted = ok; });
    Click("navDelete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted; }));
    EXPECT_EQ(Row(2), "none");

    // A result that fits in the grid holds no lock on its table meanwhile.
    Db.Execute("set lock_timeout = '5s'");
    // The alter needs the table's exclusive lock. With a five-second lock timeout, it passes only
    // if the shown result holds no lock on the table.
    EXPECT_NO_THROW(Db.Execute("alter table sqlwin_t add column extra int"));
}

TEST_F(SqlFormEditDbTest, NullTextCellKeepsItsNullAndTheViewerShowsEdits)
{
    Db.Execute("drop table if exists sqlwin_n; create table sqlwin_n (id int primary key, note text);"
               "insert into sqlwin_n values (1, null)");
    Run("select * from sqlwin_n");
    TSqlGridModel& model = Grid().Model();
    // Setting an empty string on a NULL cell records no change. Setting real text does.
    ASSERT_TRUE(model.setData(model.index(0, 1), QString(), Qt::EditRole));
    EXPECT_FALSE(model.HasChanges(0));
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("x"), Qt::EditRole));
    EXPECT_TRUE(model.HasChanges(0));

    // The text viewer shows the edited value, not the one read from the server.
    QString shown;
    QObject guard;
    QObject::connect(&Grid(), &TPanDBGrid::showText, &guard, [&](const QString& text) { shown = text; });
    // The click is emitted directly, so the viewer path runs without the mouse.
    emit Grid().clicked(model.index(0, 1));
    EXPECT_EQ(shown, "x");
}

TEST_F(SqlFormEditDbTest, FailedApplyIsShownAndTheChangeStays)
{
    Run("select * from sqlwin_t order by id");
    // Giving row 1 the id 1 collides with the first row's primary key.
    Type(1, 0, "1");   // the key of the other record
    EXPECT_FALSE(Post());

    EXPECT_TRUE(Form->ApplyError().contains("duplicate key")) << Form->ApplyError().toStdString();
    EXPECT_TRUE(Find<QLabel>(Form.get(), "lblApplyError")->isVisible());
    EXPECT_EQ(Row(2), "bob null");
    // The failed post leaves the table as it was but keeps the change in the grid.
    EXPECT_TRUE(Grid().Model().HasChanges(1));

    // Cancel forgets the change; the grid shows the record as read.
    Click("navCancel");
    EXPECT_FALSE(Grid().Model().HasChanges(1));
    // After Cancel, row 1 shows its id of 2 as it was read.
    EXPECT_EQ(Grid().Model().data(Grid().Model().index(1, 0), Qt::DisplayRole).toString(), "2");
}

TEST_F(SqlFormEditDbTest, ResultsThatAreNotOneKeyedTableAreReadOnly)
{
    Db.Execute("drop table if exists sqlwin_users; create table sqlwin_users (name text)");
    struct Case {
        const char* sql;
        const char* reason;
    };
    // Computed columns, a join, a table without a primary key and a result missing the key column
    // are each read-only. The label names the reason, cells are not editable and Insert is
    // disabled.
    const Case cases[] = {
        {"select id, name || '!' from sqlwin_t", "not the columns of one table"},
        {"select a.id, b.name from sqlwin_t a join sqlwin_t b using (id)", "not the columns of one table"},
        {"select * from sqlwin_users", "has no primary key"},
        {"select name from sqlwin_t", "every column of the primary key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Run(QString::fromLatin1(c.sql));
        EXPECT_TRUE(Find<QLabel>(Form.get(), "lblReadOnly")->text().contains(c.reason));
        EXPECT_FALSE(Grid().Model().flags(Grid().Model().index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(Find<QAction>(Form.get(), "navInsert")->isEnabled());
    }
}

TEST_F(SqlFormDbTest, RunModalShowsAWindowOfItsOwnWithTheRows)
{
    TSqlForm modal;
    modal.SetConnectionSettings(Db);
    modal.SetSql("select 1 as a union all select 2");
    // RunModal returns with the window still showing, as its own application-modal window titled
    // "Query".
    modal.RunModal();
    EXPECT_TRUE(modal.isWindow());
    EXPECT_TRUE(modal.isVisible());
    EXPECT_EQ(modal.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(modal.windowTitle(), "Query");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modal.Running(); }));
    EXPECT_EQ(modal.Grid().Model().rowCount(), 2);
    modal.close();
}

TEST_F(SqlFormDbTest, EscapeCancelsALongStatement)
{
    Editor()->setText("select pg_sleep(60)");
    QTest::mouseClick(Find<QToolButton>(Form.get(), "tbRun"), Qt::LeftButton);
    // The run is still going when Escape is pressed.
    ASSERT_TRUE(Form->Running());
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_Escape);
    // At once, before the statement may even have reached the server; far
    // below its sixty seconds the stop has ended it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Running(); }, 20000));
    // The cancel is reported in red.
    EXPECT_TRUE(InfoIsRed());
    EXPECT_TRUE(Info()->toPlainText().contains("cancel")) << Info()->toPlainText().toStdString();

    // The Stop button does the same for a script.
    Editor()->setText("select 1; select pg_sleep(60)");
    QTest::mouseClick(Find<QToolButton>(Form.get(), "tbRun"), Qt::LeftButton);
    QTest::qWait(300);   // the first statement is done, the second runs
    QTest::mouseClick(Find<QToolButton>(Form.get(), "btnStop"), Qt::LeftButton);
    // Stop also ends the second, sleeping statement well within the limit, and the report is red.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Running(); }, 20000));
    EXPECT_TRUE(InfoIsRed());
}

} // namespace
} // namespace tarnwick::test
