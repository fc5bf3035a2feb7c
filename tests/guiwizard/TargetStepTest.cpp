// The wizard's target step with its destination table and field map parts:
// a map edited in the grid loads the same table from the wizard and, saved,
// from the command line; "Create New Table" makes the table the load fills.
#include "WizardFixture.h"

#include "batch/BatchFileCreateDlg.h"
#include "support/TestServer.h"
#include "ui/main/MainForm.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/tablecreate/SqlMessageForm.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>

namespace tarnwick::test {
namespace {

// Three records with six keys each, so the field map holds six rows. Ada's "n/a" and Cy's "N/A"
// differ only in case, yet the first test expects both as NULL, so the null-if text matches
// regardless of case. Read day first, Ada's "03/04/2020" is 2020-04-03.
const char* const kPeople = R"([
  {"id": 1, "name": "Ada", "born": "03/04/2020", "note": "n/a", "secret": "s1", "extra": "x"},
  {"id": 2, "name": "Bob", "born": "12/01/2021", "note": "hello", "secret": "s2", "extra": "y"},
  {"id": 3, "name": "Cy", "born": "01/02/2019", "note": "N/A", "secret": "s3", "extra": "z"}
]
)";

// "full_name" differs from the file's "name", so it is not mapped by itself. "secret" defaults to
// 'unset', which shows when that column is left out of the load. No column matches "extra".
const char* const kPeopleColumns = "(id integer, full_name text, born date, note text, secret text default 'unset')";

// Enter ends an editor on the view's next turn of the event loop.
void WaitForEditorClosed(QTableView* grid, int row, int column)
{
    // Polls until the view has no index widget at that cell, meaning the delegate has closed its
    // editor.
    EXPECT_TRUE(WaitFor([&] { return grid->indexWidget(grid->model()->index(row, column)) == nullptr; }));
}

// Opens the cell's editor by F2, as a user would.
QWidget* OpenEditor(QTableView* grid, int row, int column)
{
    // Focus and the current index come first so that F2 edits this cell. The result is null if no
    // editor opened, and callers assert on it.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    return grid->indexWidget(grid->model()->index(row, column));
}

// The drop-down's entry of that text (the formats are listed as the
// database writes them, in capitals) by arrow keys, then Enter.
void ChooseInCell(QTableView* grid, int row, int column, const QString& text)
{
    // A failed ASSERT here returns only from this helper, not from the test, so the test goes on
    // and reports its own failures.
    auto* box = qobject_cast<QComboBox*>(OpenEditor(grid, row, column));
    ASSERT_NE(box, nullptr);
    // Home selects the first entry. Down then steps until the text matches or the last entry is
    // reached, so a missing entry ends the loop and fails the assert instead of spinning.
    QTest::keyClick(box, Qt::Key_Home);
    const auto chosen = [&] { return box->currentText().compare(text, Qt::CaseInsensitive) == 0; };
    while (!chosen() && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(chosen()) << text.toStdString();
    QTest::keyClick(box, Qt::Key_Return);
    WaitForEditorClosed(grid, row, column);
}

// Types a cell's new text: the first key opens the editor with it, Enter ends.
void TypeInCell(QTableView* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    // Only the first character goes to the view, where a key press starts editing with it. The
    // rest goes to the editor's focus proxy when it has one, so compound editors get the keys in
    // their inner input.
    QTest::keyClicks(grid, text.left(1));
    QWidget* editor = grid->indexWidget(grid->model()->index(row, column));
    ASSERT_NE(editor, nullptr);
    QWidget* input = editor->focusProxy() ? editor->focusProxy() : editor;
    QTest::keyClicks(input, text.mid(1));
    QTest::keyClick(input, Qt::Key_Return);
    WaitForEditorClosed(grid, row, column);
}

// Linear search by file column. The result is -1 when absent, and index() then gives an invalid
// index whose data reads empty.
int RowOf(const QAbstractItemModel* model, const QString& fileColumn)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, TFieldMapModel::colFileColumn).data().toString() == fileColumn)
            return row;
    return -1;
}

// Text of the display role, or an empty string for an invalid index.
QString Cell(const QAbstractItemModel* model, int row, int column) { return model->index(row, column).data().toString(); }

} // namespace

TEST_F(WizardDbTest, ACustomMapLoadsTheSameTableFromTheWizardAndFromTheSavedSessionOnTheCommandLine)
{
    // Both tables are built the same way, so the wizard's load and the command-line load can be
    // compared row for row.
    Sql(std::string("drop table if exists wiz_map; drop table if exists wiz_map_cli;") +
        "create table wiz_map " + kPeopleColumns + "; create table wiz_map_cli " + kPeopleColumns);
    const std::string file = Home->write("people.json", kPeople);
    // The main window puts its batch file dialog behind "Save && Make Batch File".
    TMainForm window(*Database);
    // The wizard is parented to the window; the batch file dialog is later looked up among the
    // window's children.
    auto* wizard = new T1To1Wizard("File", Database.get(), &window);
    // Kept in the fixture's guarded pointer, so Visible() can find its steps and TearDown deletes
    // it if it is still alive.
    Wizard = wizard;
    wizard->ShowWizard();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard->Steps().front()));
    // Picks the top-level "[]" node at sublevel 1, which leaves the sublevel combo untouched.
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    TWizardDlg* target = Visible();
    SetTarget(QStringLiteral("wiz_map"));

    auto* grid = Child<QTableView>(target, "grdFields");
    const QAbstractItemModel* map = grid->model();
    // One row per JSON key: id, name, born, note, secret and extra.
    ASSERT_EQ(map->rowCount(), 6);
    const int name = RowOf(map, "name"), born = RowOf(map, "born"), note = RowOf(map, "note");
    const int secret = RowOf(map, "secret"), extra = RowOf(map, "extra");
    // Keys with a same-named column are mapped at once; "name" has no such column.
    EXPECT_EQ(Cell(map, RowOf(map, "id"), TFieldMapModel::colTableField), QStringLiteral("id"));
    EXPECT_EQ(Cell(map, secret, TFieldMapModel::colTableField), QStringLiteral("secret"));
    EXPECT_TRUE(Cell(map, name, TFieldMapModel::colTableField).isEmpty()) << "no field of that name";

    // "secret" and "extra" left out, "name" into "full_name", the day first in
    // "born", and "n/a" read as NULL in "note".
    for (int row : {secret, extra}) {
        // Space on the include cell toggles its check box, as a user would.
        grid->setCurrentIndex(map->index(row, TFieldMapModel::colInclude));
        QTest::keyClick(grid, Qt::Key_Space);
        EXPECT_EQ(map->index(row, TFieldMapModel::colInclude).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    }
    ChooseInCell(grid, name, TFieldMapModel::colTableField, QStringLiteral("full_name"));
    // ChooseInCell on a hidden column would get no editor and fail.
    ASSERT_FALSE(grid->isColumnHidden(TFieldMapModel::colFormat)) << "a table offers date formats";
    ChooseInCell(grid, born, TFieldMapModel::colFormat, QStringLiteral("dd/mm/yyyy"));
    TypeInCell(grid, note, TFieldMapModel::colNullIf, QStringLiteral("n/a"));
    EXPECT_EQ(Cell(map, name, TFieldMapModel::colTableField), QStringLiteral("full_name"));
    EXPECT_EQ(Cell(map, born, TFieldMapModel::colFormat).toLower(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(Cell(map, note, TFieldMapModel::colNullIf), QStringLiteral("n/a"));

    // If the summary does not appear, the failure shows the last scripted message, usually the
    // wizard's reason for refusing to go on.
    Click("btnNext");
    ASSERT_EQ(Visible(), wizard->SummaryDialog()) << (ScriptedMessages().Texts().empty()
                                                           ? std::string()
                                                           : ScriptedMessages().Texts().back().toStdString());
    // RunAndWait presses Next on the summary and waits until the convert step stops running.
    RunAndWait();
    EXPECT_EQ(Number("select count(*) from wiz_map"), "3");
    // Ada's row: "name" went into full_name, born "03/04/2020" read as dd/mm/yyyy gives
    // 2020-04-03, and secret was left out, so the default 'unset' stands.
    EXPECT_EQ(Number("select full_name || ' ' || born || ' ' || secret from wiz_map where id = 1"),
              "Ada 2020-04-03 unset");
    // Ada's "n/a" and Cy's "N/A" become NULL; Bob's "hello" stays.
    EXPECT_EQ(Number("select count(*) from wiz_map where note is null"), "2");

    // "Save && Make Batch File": the saved session in the window's batch file dialog.
    const std::string saved = Home->file("people.jif");
    // Scripted answer: the save dialog returns "Save && Make Batch File" with this path, and the
    // name check must accept it.
    Dialogs->Saves.push_back({TSaveDialogButton::SaveAndMakeBatchFile, saved});
    Click("btnSaveSession");
    ASSERT_TRUE(std::filesystem::exists(saved));
    auto* batch = window.findChild<TLogonBatchFileCreateDlg*>();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(WaitFor([batch] { return batch->isVisible(); }));
    EXPECT_EQ(Child<QLineEdit>(batch, "edtSessionFile")->text().toStdString(), saved);
    const QString destLogon = Child<QLabel>(batch, "lblDestDBOptionString")->text();
    // The logon string shown must carry the test server's port.
    EXPECT_TRUE(destLogon.contains(QStringLiteral("postgres_port=")) &&
                destLogon.contains(QString::fromStdString(serverSettings().port)))
        << destLogon.toStdString();
    // Closing the batch dialog and then the wizard; the guarded pointer turns null once the wizard
    // is destroyed.
    batch->reject();
    Click("btnClose");
    EXPECT_TRUE(WaitFor([this] { return Wizard.isNull(); }));

    // The same session from the command line, into the second table.
    EXPECT_EQ(RunSavedSession(saved, "wiz_map_cli"), 0);
    EXPECT_EQ(Number("select count(*) from wiz_map_cli"), "3");
    // EXCEPT in both directions gives no rows only when both tables hold the same set of rows.
    EXPECT_EQ(Number("select count(*) from (select * from wiz_map except select * from wiz_map_cli) d"), "0");
    EXPECT_EQ(Number("select count(*) from (select * from wiz_map_cli except select * from wiz_map) d"), "0");
}

TEST_F(WizardDbTest, BackToTheSourceAndOnAgainKeepsTheEditedMap)
{
    Sql(std::string("drop table if exists wiz_keep; create table wiz_keep ") + kPeopleColumns);
    const std::string file = Home->write("people.json", kPeople);
    NewWizard();
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    TWizardDlg* target = Visible();
    SetTarget(QStringLiteral("wiz_keep"));
    auto* grid = Child<QTableView>(target, "grdFields");
    const QAbstractItemModel* map = grid->model();
    const int name = RowOf(map, "name"), note = RowOf(map, "note"), extra = RowOf(map, "extra");
    ChooseInCell(grid, name, TFieldMapModel::colTableField, QStringLiteral("full_name"));
    TypeInCell(grid, note, TFieldMapModel::colNullIf, QStringLiteral("n/a"));
    // Unchecks "extra", so the include state is also checked after the round trip.
    grid->setCurrentIndex(map->index(extra, TFieldMapModel::colInclude));
    QTest::keyClick(grid, Qt::Key_Space);

    // Back goes to the source step and Next returns to the table step. The checks reuse the model
    // pointer and row numbers taken before leaving.
    Click("btnBack");
    Click("btnNext");
    ASSERT_EQ(Visible(), target);
    EXPECT_EQ(Cell(map, name, TFieldMapModel::colTableField), QStringLiteral("full_name"));
    EXPECT_EQ(Cell(map, note, TFieldMapModel::colNullIf), QStringLiteral("n/a"));
    EXPECT_EQ(map->index(extra, TFieldMapModel::colInclude).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    Sql("drop table wiz_keep");
}

TEST_F(WizardDbTest, CreateNewTableFromTheTargetStepMakesTheTableTheLoadFills)
{
    Sql("drop table if exists wiz_new_people");
    const std::string file = Home->write("people.json", kPeople);
    NewWizard();
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    TWizardDlg* target = Visible();
    // The step after the source is the table step.
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));
    auto* newTable = Child<QAbstractButton>(target, "btnNewTable");
    EXPECT_EQ(newTable->toolTip(), QStringLiteral("Create New Table"));
    QTest::mouseClick(newTable, Qt::LeftButton);

    auto* dialog = target->findChild<TCreateTableDlg*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([dialog] { return dialog->isVisible(); }));
    // The source's columns are proposed.
    const QAbstractItemModel* columns = Child<QTableView>(dialog, "grdColumns")->model();
    QStringList names;
    for (int row = 0; row < columns->rowCount(); ++row)
        names << columns->index(row, 0).data().toString();
    // One proposed column per key, in the file's order.
    EXPECT_EQ(names, (QStringList{"id", "name", "born", "note", "secret", "extra"}));
    auto* tableName = Child<QLineEdit>(dialog, "edtTableName");
    // Any proposed name is cleared before typing the new one.
    tableName->clear();
    QTest::keyClicks(tableName, QStringLiteral("wiz_new_people"));
    QTest::mouseClick(Child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    // Waits for a visible result form under the step; null after the wait runs out.
    TSqlMessageForm* result = ShownResult(target);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Child<QLabel>(result, "lblMessage")->text(), QStringLiteral("Table created."));
    result->close();

    // The new table is chosen (once the list is read again) and every column mapped onto it.
    Settle();
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestTable")->currentText(), QStringLiteral("wiz_new_people"));
    const QAbstractItemModel* map = Child<QTableView>(target, "grdFields")->model();
    // Each row's table field equals its file column, since the new table's columns were named
    // after the keys.
    for (int row = 0; row < map->rowCount(); ++row)
        EXPECT_EQ(Cell(map, row, TFieldMapModel::colTableField), Cell(map, row, TFieldMapModel::colFileColumn));
    // Next moves to the summary; RunAndWait's own Next starts the load.
    Click("btnNext");
    RunAndWait();
    EXPECT_EQ(Number("select count(*) from wiz_new_people"), "3");
    EXPECT_EQ(Number("select name from wiz_new_people where id = 2"), "Bob");
    // front() is evaluated only when the expectation fails, that is when the list is not empty.
    EXPECT_TRUE(ScriptedMessages().Texts().empty()) << ScriptedMessages().Texts().front().toStdString();
    Sql("drop table wiz_new_people");
}

} // namespace tarnwick::test
