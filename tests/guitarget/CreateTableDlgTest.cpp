// The create-table dialog and its result window: proposed names, the field
// type box, the checks before creating, and creation against the test server
// from the target step's "Create New Table" and on its own.
#include "TargetFixture.h"

#include "dbschema/TableCreator.h"
#include "guisupport/ScriptedMessageService.h"
#include "ui/pages/FieldMapControllers.h"
#include "ui/pages/FieldMapView.h"
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/tablecreate/CreateTableModels.h"
#include "ui/tablecreate/NewTableCreator.h"
#include "ui/tablecreate/SqlMessageForm.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;

// Finds a child by object name. A missing name is recorded as a failure that names it, and null is
// returned.
template <class T>
T* Control(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Reads every row's display text through the model, so it works for hidden columns too.
QStringList ColumnTexts(const QTableView* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

// Types into a cell: the first key opens the editor, the rest goes to it, Enter ends.
void TypeInto(QTableView* grid, int row, int column, const QString& text)
{
    // The grid needs focus and the target cell current, so that the first typed character opens
    // that cell's editor. Being a void helper, a failed ASSERT here ends only this helper, not the
    // calling test.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClicks(grid, text.left(1));
    QWidget* editor = grid->indexWidget(grid->model()->index(row, column));
    ASSERT_NE(editor, nullptr);
    // Keys go to the editor's focus proxy when it has one, since that is where typing lands.
    QTest::keyClicks(editor->focusProxy() ? editor->focusProxy() : editor, text.mid(1));
    QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Return);
}

// Chooses an entry of a closed drop-down by arrow keys.
void Choose(QComboBox* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    // Stops at the last entry, so a text not in the list leaves the box on its last item and the
    // ASSERT fails.
    while (box->currentText() != text && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), text);
}

// Returns the last visible form in findChildren order, or null when none is visible. An earlier
// result window that has been hidden is skipped.
TSqlMessageForm* ResultWindow(const QWidget* owner)
{
    TSqlMessageForm* found = nullptr;
    for (TSqlMessageForm* form : owner->findChildren<TSqlMessageForm*>())
        if (form->isVisible())
            found = form;
    return found;
}

class CreateTableDialog : public ::testing::Test {
protected:
    // Builder is declared before Dialog, so the dialog is destroyed first and never outlives the
    // creator it was given.
    void SetUp() override
    {
        Builder = NewTableCreator("Postgres");
        Dialog.SetTableCreator(Builder.get());
    }
    std::unique_ptr<TTableCreator> Builder;
    TCreateTableDlg Dialog;
};

TEST_F(CreateTableDialog, ProposedNamesAreCleanedAndNumberedAndTheFieldTypeBoxSetsEveryType)
{
    // 70 characters exceeds the length the test expects names to be cut to. The first copy becomes
    // 63 x's, and the later duplicates become 59 x's plus "_001" and "_002", which is also 63
    // characters each.
    const std::string longName(70, 'x');
    Dialog.FillFromFields("Order Lines", {{longName, "integer"}, {longName, "numeric"}, {longName, ""},
                                          {"Order Date", "timestamp"}, {"Total(USD)", "numeric"}});
    Dialog.show();
    auto* grid = Control<QTableView>(&Dialog, "grdColumns");
    EXPECT_EQ(Control<QLineEdit>(&Dialog, "edtTableName")->text(), QStringLiteral("order_lines"));
    const QString cut = QString(59, 'x');
    EXPECT_EQ(ColumnTexts(grid, TCreateColumnsModel::colName),
              (QStringList{QString(63, 'x'), cut + "_001", cut + "_002", "order_date", "totalusd"}));
    // An empty detected type is expected to become varchar(255). "Order Date" becomes order_date
    // and "Total(USD)" loses its parentheses and case.
    const QStringList detected{"integer", "numeric", "varchar(255)", "timestamp", "numeric"};
    EXPECT_EQ(ColumnTexts(grid, TCreateColumnsModel::colType), detected);
    EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Auto Increament"));
    EXPECT_TRUE(grid->isColumnHidden(TCreateColumnsModel::colAutoInc));

    auto* mode = Control<QComboBox>(&Dialog, "cbbFieldTypeMode");
    Choose(mode, QStringLiteral("text"));
    EXPECT_EQ(ColumnTexts(grid, TCreateColumnsModel::colType), QStringList(5, QStringLiteral("text")));
    // Going back to Auto Detect restores each row's detected type, so choosing "text" did not
    // overwrite them.
    Choose(mode, QStringLiteral("Auto Detect"));
    EXPECT_EQ(ColumnTexts(grid, TCreateColumnsModel::colType), detected);
}

TEST_F(CreateTableDialog, OkChecksInOrderAndKeepsTheDialogOpen)
{
    // An empty table name makes the name the first check OK meets.
    Dialog.FillFromFields("", {{"a", "integer"}, {"b", "text"}});
    Dialog.open();
    auto* grid = Control<QTableView>(&Dialog, "grdColumns");
    auto* ok = Control<QPushButton>(&Dialog, "btnOK");
    auto* name = Control<QLineEdit>(&Dialog, "edtTableName");
    // The record is cleared first so back() is this press's box, or an empty string when none
    // appeared. Every press must leave the dialog open.
    const auto pressOk = [&] {
        ScriptedMessages().Clear();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(Dialog.isVisible());
        return ScriptedMessages().Texts().empty() ? QString() : ScriptedMessages().Texts().back();
    };
    EXPECT_EQ(pressOk(), QStringLiteral("Please input Table Name"));
    QTest::keyClicks(name, "t(1)");
    EXPECT_EQ(pressOk(), QStringLiteral("Table Name can not contain char \" ( )  \"."));
    name->clear();
    QTest::keyClicks(name, "t1");

    // "Delete Column" without a row, then "Insert Column" after the second row.
    grid->clearSelection();
    // Both the selection and the current index are cleared so Delete Column finds no row at all.
    grid->setCurrentIndex({});
    ScriptedMessages().Clear();
    QTest::mouseClick(Control<QPushButton>(&Dialog, "btnDeleteColumn"), Qt::LeftButton);
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"Please select the COLUMN you want to delete."}));
    // Inserting after the second row adds a blank third row, and the checks below report it as
    // "Row: 3" (rows count from 1).
    grid->selectRow(1);
    QTest::mouseClick(Control<QPushButton>(&Dialog, "btnInsertColumn"), Qt::LeftButton);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(pressOk(), QStringLiteral("Please input Field Name, Row: 3"));
    TypeInto(grid, 2, TCreateColumnsModel::colName, QStringLiteral("a"));
    EXPECT_EQ(pressOk(), QStringLiteral("Please select Data Type, Row: 3"));
    TypeInto(grid, 2, TCreateColumnsModel::colType, QStringLiteral("bigint"));
    // The checks run in order: field name, then data type, then duplicate names across rows.
    EXPECT_EQ(pressOk(), QStringLiteral("Duplicate column name \"a\" at row 1 and row 3"));
    QTest::mouseClick(Control<QPushButton>(&Dialog, "btnDeleteColumn"), Qt::LeftButton);
    ASSERT_EQ(grid->model()->rowCount(), 2);

    // A key on a text column is refused and cleared; clearing Not Null clears the key.
    QAbstractItemModel* columns = grid->model();
    columns->setData(columns->index(1, TCreateColumnsModel::colNotNull), Qt::Checked, Qt::CheckStateRole);
    columns->setData(columns->index(1, TCreateColumnsModel::colPrimaryKey), Qt::Checked, Qt::CheckStateRole);
    // Column b is text, so a key on it is refused at OK and the dialog unchecks the key itself.
    EXPECT_EQ(pressOk(), QStringLiteral("can not set primary key to data type text"));
    EXPECT_EQ(columns->index(1, TCreateColumnsModel::colPrimaryKey).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    columns->setData(columns->index(0, TCreateColumnsModel::colPrimaryKey), Qt::Checked, Qt::CheckStateRole);
    grid->setFocus();
    grid->setCurrentIndex(columns->index(0, TCreateColumnsModel::colNotNull));
    QTest::keyClick(grid, Qt::Key_Space);
    // Whatever state Not Null starts in, one of the two presses clears it. The key is expected to
    // stay cleared, so setting Not Null again does not restore it.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(columns->index(0, TCreateColumnsModel::colPrimaryKey).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // An index without columns, then a duplicate index name.
    auto* indexes = Control<QTableView>(&Dialog, "grdIndexes");
    // Switching to the second tab makes the index grid visible so keys reach it.
    Control<QTabWidget>(&Dialog, "pcTable")->setCurrentIndex(1);
    QTest::mouseClick(Control<QPushButton>(&Dialog, "btnInsertIndex"), Qt::LeftButton);
    TypeInto(indexes, 0, TCreateIndexesModel::colName, QStringLiteral("ix"));
    EXPECT_EQ(pressOk(), QStringLiteral("Please input Columns, Row: 1"));
    TypeInto(indexes, 0, TCreateIndexesModel::colColumns, QStringLiteral("a"));
    QTest::mouseClick(Control<QPushButton>(&Dialog, "btnInsertIndex"), Qt::LeftButton);
    TypeInto(indexes, 1, TCreateIndexesModel::colName, QStringLiteral("ix"));
    TypeInto(indexes, 1, TCreateIndexesModel::colColumns, QStringLiteral("b"));
    EXPECT_EQ(pressOk(), QStringLiteral("Duplicate index name \"ix\" at row 1 and row 2"));
    // A result of 0 means the dialog was never accepted by any of these presses.
    EXPECT_EQ(Dialog.result(), 0);
}

TEST_F(CreateTableDialog, ViewSqlShowsTheStatementsReadOnly)
{
    Dialog.FillFromFields("orders", {{"id", "integer"}, {"name", ""}});
    Dialog.show();
    auto* grid = Control<QTableView>(&Dialog, "grdColumns");
    // Not Null and the key on id make the statement carry "not null" and the named pk_orders
    // constraint.
    grid->model()->setData(grid->model()->index(0, TCreateColumnsModel::colNotNull), Qt::Checked, Qt::CheckStateRole);
    grid->model()->setData(grid->model()->index(0, TCreateColumnsModel::colPrimaryKey), Qt::Checked, Qt::CheckStateRole);
    auto* change = Control<QPushButton>(&Dialog, "btnChangeView");
    EXPECT_EQ(change->text(), QStringLiteral("View Form"));
    Dialog.ViewSql();
    auto* sql = Control<QsciScintilla>(&Dialog, "synSql");
    EXPECT_TRUE(sql->isVisible());
    EXPECT_FALSE(Control<QWidget>(&Dialog, "pnlDesign")->isVisible());
    EXPECT_TRUE(sql->isReadOnly());
    // The button names the view it switches to, so it reads "View SQL" while the SQL is shown.
    EXPECT_EQ(change->text(), QStringLiteral("View SQL"));
    EXPECT_EQ(sql->text().toStdString(), "create table \"orders\" (\r\n\"id\" integer not null ,\r\n\"name\" varchar(255),\r\n"
                                         "CONSTRAINT pk_orders PRIMARY KEY(\"id\")\r\n)\r\n");
    Dialog.ViewForm();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(change->text(), QStringLiteral("View Form"));
}

class CreateTableDb : public TargetDb {};

TEST_F(CreateTableDb, NewTableFromTheSourceWithAnIndexIsSelectedMappedAndReceivesRows)
{
    // The source name "New Orders" is the one the dialog is expected to propose as new_orders, and
    // "Name" is lowercased.
    SetSource({"id", "Name", "when"}, {{"1", "ann", "2024-01-31 10:00:00"}, {"2", "bob", "2024-02-01 11:00:00"}},
              "New Orders");
    OpenParts();
    QTest::mouseClick(DestPackage.Table.btnNewTable, Qt::LeftButton);
    auto* dialog = Host->findChild<TCreateTableDlg*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(Control<QComboBox>(dialog, "cbbSchema")->currentText(), QString::fromStdString(Schema));
    EXPECT_EQ(Control<QLineEdit>(dialog, "edtTableName")->text(), QStringLiteral("new_orders"));
    auto* columns = Control<QTableView>(dialog, "grdColumns");
    EXPECT_EQ(ColumnTexts(columns, TCreateColumnsModel::colName), (QStringList{"id", "name", "when"}));
    EXPECT_EQ(ColumnTexts(columns, TCreateColumnsModel::colType), (QStringList{"integer", "varchar(255)", "timestamp"}));

    Control<QTabWidget>(dialog, "pcTable")->setCurrentIndex(1);
    auto* indexes = Control<QTableView>(dialog, "grdIndexes");
    QTest::mouseClick(Control<QPushButton>(dialog, "btnInsertIndex"), Qt::LeftButton);
    TypeInto(indexes, 0, TCreateIndexesModel::colName, QStringLiteral("ux_name"));
    TypeInto(indexes, 0, TCreateIndexesModel::colColumns, QStringLiteral("name"));
    indexes->setFocus();
    indexes->setCurrentIndex(indexes->model()->index(0, TCreateIndexesModel::colKind));
    // F2 opens the kind editor. Home then Return picks its first entry, which the expectation
    // shows is UNIQUE.
    QTest::keyClick(indexes, Qt::Key_F2);
    auto* kind = qobject_cast<QComboBox*>(indexes->indexWidget(indexes->model()->index(0, TCreateIndexesModel::colKind)));
    ASSERT_NE(kind, nullptr);
    QTest::keyClick(kind, Qt::Key_Home);
    QTest::keyClick(kind, Qt::Key_Return);
    EXPECT_EQ(ColumnTexts(indexes, TCreateIndexesModel::colKind), QStringList{"UNIQUE"});

    QTest::mouseClick(Control<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    TSqlMessageForm* result = ResultWindow(Host.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Control<QLabel>(result, "lblMessage")->text(), QStringLiteral("Table created."));
    EXPECT_THAT(Control<QsciScintilla>(result, "memSql")->text().toStdString(),
                HasSubstr("create unique index ux_name_new_orders on " + QuotedSchema() + ".\"new_orders\" (\"name\")"));
    EXPECT_FALSE(dialog->isVisible());
    result->close();

    // The step selects the new table and maps the source onto it.
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentText(), QStringLiteral("new_orders"));
    EXPECT_EQ(MappedFields(), (std::vector<std::string>{"id", "name", "when"}));
    Sql("insert into @.new_orders values (1, 'ann', '2024-01-31 10:00'), (2, 'bob', now())");
    EXPECT_EQ(Value("select count(*) from @.new_orders"), "2");
    // The third row repeats 'ann', so the unique index on name makes the server refuse it.
    EXPECT_ANY_THROW(Sql("insert into @.new_orders values (3, 'ann', now())"));
}

TEST_F(CreateTableDb, AFailingIndexLeavesNoTableAndTheResultWindowSaysSo)
{
    // The index's name is taken by a table: the server refuses the index.
    Sql("create table @.ix_a_t2 (x integer)");
    Host = std::make_unique<TTargetHostDialog>();
    TNewTableCreator creator(*Factory, TDBRunner(), Host.get());
    // "T2" is expected to end up as t2, as the statements below show.
    creator.CreateTable(QString::fromStdString(Schema), "T2", {{"a", "integer"}, {"b", "text"}});
    TCreateTableDlg& dialog = creator.Dialog();
    ASSERT_TRUE(dialog.isVisible());
    auto* indexes = Control<QTableView>(&dialog, "grdIndexes");
    Control<QTabWidget>(&dialog, "pcTable")->setCurrentIndex(1);
    QTest::mouseClick(Control<QPushButton>(&dialog, "btnInsertIndex"), Qt::LeftButton);
    TypeInto(indexes, 0, TCreateIndexesModel::colName, QStringLiteral("ix_a"));
    TypeInto(indexes, 0, TCreateIndexesModel::colColumns, QStringLiteral("a"));
    bool finished = false;
    bool created = true;
    QObject::connect(&dialog, &TCreateTableDlg::creationFinished, &dialog, [&](bool ok) {
        finished = true;
        created = ok;
    });
    QTest::mouseClick(Control<QPushButton>(&dialog, "btnOK"), Qt::LeftButton);
    // The signal has already fired when the click returns, so creation and its outcome happen
    // within the click.
    ASSERT_TRUE(finished);
    EXPECT_FALSE(created);
    TSqlMessageForm* result = ResultWindow(Host.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Control<QLabel>(result, "lblMessage")->text(), QStringLiteral("Table create failed."));
    EXPECT_THAT(Control<QLabel>(result, "lblError")->text().toStdString(), HasSubstr("already exists"));
    const std::string statements = Control<QsciScintilla>(result, "memSql")->text().toStdString();
    EXPECT_THAT(statements, HasSubstr("create table " + QuotedSchema() + ".\"t2\""));
    EXPECT_THAT(statements, HasSubstr("create index ix_a_t2 on " + QuotedSchema() + ".\"t2\" (\"a\")"));
    EXPECT_TRUE(dialog.isVisible());
    // The table created before the failing index does not remain, and the dialog stays open for
    // another try.
    EXPECT_FALSE(TableExists("t2"));
    EXPECT_TRUE(creator.CreatedTable().isEmpty());
    result->close();
    // The dialog left open by the failure is closed here.
    dialog.reject();
}

} // namespace
} // namespace tarnwick::test
