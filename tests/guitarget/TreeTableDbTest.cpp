// The main window's tree: "View Table Struct" shows a table read-only and
// "Create Table" creates one through the window's worker.
#include "guimain/MainWindowFixture.h"

#include "guisupport/ScriptedMessageService.h"
#include "support/TestServer.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/main/DBObjectView.h"
#include "ui/main/MainForm.h"
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/tablecreate/CreateTableModels.h"
#include "ui/tablecreate/NewTableCreator.h"
#include "ui/tablecreate/SqlMessageForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace tarnwick::test {
namespace {

// Reads one column of the grid's model, row by row, as text in the given role. With
// Qt::CheckStateRole the stored check state converts to its number, which is why the primary-key
// check below compares with QString::number(Qt::Checked). An empty model gives an empty list.
QStringList ColumnTexts(const QTableView* grid, int column, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data(role).toString();
    return texts;
}

// Each test starts with guitarget_struct freshly made: three columns, a primary key on id and a
// unique index ux_qty. guitarget_new is absent, so Create Table can make it.
class TreeTableDb : public MainWindowTest {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        MainWindowTest::SetUp();
        // Dropping first means a table left by an earlier run that stopped part-way does not make
        // the create fail.
        RunSql("drop table if exists guitarget_struct, guitarget_new;"
               "create table guitarget_struct (id integer primary key, name varchar(40) default 'x', qty integer);"
               "create unique index ux_qty on guitarget_struct (qty)");
    }
    void TearDown() override
    {
        // The window fixture is torn down first. The tables are dropped only when a server is
        // configured, as RunSql needs one.
        MainWindowTest::TearDown();
        if (serverConfigured())
            RunSql("drop table if exists guitarget_struct, guitarget_new");
    }

    // The table's node in the tree; invalid when the tree does not show it.
    QModelIndex TableNode(const QString& name) const
    {
        auto* tree = Form->findChild<QTreeView*>(QStringLiteral("tvDB"));
        const QAbstractItemModel* model = tree->model();
        // The tables folder is taken as the first child of the tree's first top-level node, so the
        // lookup depends on that layout. Names must match the displayed text exactly.
        const QModelIndex tables = model->index(0, 0, model->index(0, 0));
        for (int row = 0; row < model->rowCount(tables); ++row)
            if (model->index(row, 0, tables).data().toString() == name)
                return model->index(row, 0, tables);
        return {};
    }
};

TEST_F(TreeTableDb, ViewTableStructIsReadOnlyAndCreateTableAddsATable)
{
    LogonAndWaitForTree();
    auto* tree = Form->findChild<QTreeView*>(QStringLiteral("tvDB"));
    const QModelIndex node = TableNode(QStringLiteral("guitarget_struct"));
    ASSERT_TRUE(node.isValid());
    // The node is made current so that the action works on this table.
    tree->setCurrentIndex(node);
    Action("actViewTableStruct")->trigger();
    // Both actions use this same dialog object, so the dialog reference and the grid pointer taken
    // from it stay in use for the Create Table part.
    TCreateTableDlg& dialog = Form->TableCreator().Dialog();
    // The structure is read on the window's worker. Waiting only for visibility could see the
    // grids before they are filled.
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible() && !Form->Work().Busy(); }));
    auto* columns = dialog.findChild<QTableView*>(QStringLiteral("grdColumns"));
    EXPECT_EQ(ColumnTexts(columns, TCreateColumnsModel::colName), (QStringList{"id", "name", "qty"}));
    // Types are compared as the server reports them: varchar(40) comes back as "character
    // varying(40)".
    EXPECT_EQ(ColumnTexts(columns, TCreateColumnsModel::colType), (QStringList{"integer", "character varying(40)", "integer"}));
    EXPECT_EQ(ColumnTexts(columns, TCreateColumnsModel::colPrimaryKey, Qt::CheckStateRole),
              (QStringList{QString::number(Qt::Checked), QString::number(Qt::Unchecked), QString::number(Qt::Unchecked)}));
    auto* indexes = dialog.findChild<QTableView*>(QStringLiteral("grdIndexes"));
    EXPECT_EQ(ColumnTexts(indexes, TCreateIndexesModel::colName), QStringList{"ux_qty"});
    EXPECT_EQ(ColumnTexts(indexes, TCreateIndexesModel::colKind), QStringList{"UNIQUE"});
    // In the read-only view, every button that edits the columns or indexes is hidden. The
    // streamed name identifies which one failed.
    for (const char* name : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_FALSE(columns->model()->flags(columns->model()->index(0, 0)) & Qt::ItemIsEditable);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());

    // "Create Table": the same dialog, empty and editable, in the tree's schema.
    Action("actCreateTable")->trigger();
    // The same wait is needed again, because the empty form is also prepared on the worker.
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible() && !Form->Work().Busy(); }));
    EXPECT_EQ(columns->model()->rowCount(), 0);
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("btnInsertColumn"))->isVisible());
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbbSchema"))->currentText(), QStringLiteral("public"));
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("edtTableName")), "guitarget_new");
    // Insert Column adds row 0. Its name and type are then set through the model directly.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnInsertColumn")), Qt::LeftButton);
    columns->model()->setData(columns->model()->index(0, TCreateColumnsModel::colName), QStringLiteral("a"));
    columns->model()->setData(columns->model()->index(0, TCreateColumnsModel::colType), QStringLiteral("integer"));
    bool refreshed = false;
    // The guard object is the connection's context. The connection ends when the guard is
    // destroyed at the end of the test, so the lambda cannot touch the dead local flag afterwards.
    QObject guard;
    QObject::connect(&Form->ObjectView(), &TDBObjectView::refreshed, &guard, [&] { refreshed = true; });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // Success needs both the tree's refresh and an idle worker. On failure, the last scripted
    // message, if any, is shown to explain why.
    ASSERT_TRUE(WaitFor([&] { return refreshed && !Form->Work().Busy(); }))
        << (ScriptedMessages().Texts().empty() ? std::string() : ScriptedMessages().Texts().back().toStdString());
    EXPECT_FALSE(dialog.isVisible());
    // TableExists checks the server itself. The next line checks that the refreshed tree shows the
    // new table.
    EXPECT_TRUE(TableExists("guitarget_new"));
    EXPECT_TRUE(TableNode(QStringLiteral("guitarget_new")).isValid());
    auto* result = Form->findChild<TSqlMessageForm*>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("lblMessage"))->text(), QStringLiteral("Table created."));
    result->close();
}

} // namespace
} // namespace tarnwick::test
