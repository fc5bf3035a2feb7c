// The destination table and field map parts on a dialog with the target
// step's controls, against the test server.
#include "TargetFixture.h"

#include "guisupport/ScriptedMessageService.h"
#include "ui/pages/DestTableViews.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/pages/FieldMapView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

namespace tarnwick::test {
namespace {

using ::testing::ElementsAre;

// Opens the cell's editor by F2, as a user would, and gives it.
QComboBox* OpenEditor(QTableView* grid, int row, int column)
{
    // Focus and the current index decide which cell F2 starts editing; qobject_cast gives null
    // when the cell holds no combo box.
    grid->setFocus();
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    QTest::keyClick(grid, Qt::Key_F2);
    return qobject_cast<QComboBox*>(grid->indexWidget(index));
}

// Names are taken from each test, not from this class, so every test still gets its own schema.
class TargetPartsDb : public TargetDb {};

// Source has id and name only; the table also has total, so total appears among key choices but no
// included row maps to it.
TEST_F(TargetPartsDb, UpdateKeyShowsForUpdateAndUpsertAndIsRequired)
{
    Sql("create table @.orders (name text, id integer primary key, total numeric)");
    SetSource({"id", "name"});
    Dest->TableOptions().TableName = "orders";
    OpenParts();
    QLabel* keyLabel = DestPackage.Table.lblUpdateKey;
    QComboBox* key = DestPackage.Table.cbbUpdateKey;
    // Append, the fixture's load type, has no update key.
    EXPECT_FALSE(key->isVisible());
    EXPECT_FALSE(keyLabel->isVisible());
    // The key columns first, then every further field in table order.
    QStringList keys;
    for (int i = 0; i < key->count(); ++i)
        keys << key->itemText(i);
    EXPECT_EQ(keys, (QStringList{"id", "name", "total"}));

    ChooseLoadType("Update");
    EXPECT_TRUE(key->isVisible());
    EXPECT_TRUE(keyLabel->isVisible());
    // Cleared before each Validate so Texts holds only that call's messages.
    ScriptedMessages().Clear();
    EXPECT_FALSE(Validate());
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"select update key"}));
    // The failed check leaves focus on the box to fix.
    EXPECT_EQ(Host->focusWidget(), key);

    ChooseLoadType("Replace");
    EXPECT_FALSE(key->isVisible());
    ChooseLoadType("Upsert");
    EXPECT_TRUE(key->isVisible());

    // A key that no included row maps to.
    key->setFocus();
    QTest::keyClicks(key, "total");
    ScriptedMessages().Clear();
    EXPECT_FALSE(Validate());
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"Please check Update Key: total"}));
    // Validate saved the controls into the options even though the check failed.
    EXPECT_EQ(Dest->TableOptions().UpdateKey, "total");
    EXPECT_EQ(Dest->TableOptions().LoadType, "Upsert");

    // Cleared first, or typing would give "totalid".
    key->lineEdit()->clear();
    QTest::keyClicks(key, "id");
    ScriptedMessages().Clear();
    EXPECT_TRUE(Validate());
    EXPECT_TRUE(ScriptedMessages().Texts().empty());
}

// Two schemas each hold an "orders" table, and the second one's has an extra column.
TEST_F(TargetPartsDb, ANewSourceProposesItsTableAndANewSchemaKeepsTheTableName)
{
    Sql("create table @.orders (id integer, name text); create table @.other (x integer)");
    // Derived from the test's schema so it is unique too; TearDown drops only Schema, so it is
    // dropped at the end here.
    const std::string second = Schema + "_b";
    Sql("drop schema if exists " + second + " cascade; create schema " + second + ";"
        "create table " + second + ".orders (id integer, name text, extra text)");
    SetSource({"id", "name"});
    OpenParts();
    // Nothing is preselected: no table name in the options and no proposed table.
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentIndex(), -1);

    SetSource({"name", "id"}, {}, "orders");
    DestController->SourceChanged();
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(Dest->TableOptions().TableName, "orders");
    // Rows follow the source's column order, each mapped to the table field of the same name.
    EXPECT_EQ(MappedFields(), (std::vector<std::string>{"name", "id"}));

    QComboBox* schemas = DestPackage.Schema.cbbDestSchema;
    schemas->setFocus();
    const int target = schemas->findText(QString::fromStdString(second));
    ASSERT_GE(target, 0);
    // Picked from the list, as a user would: walking there by arrow keys would
    // choose every schema on the way, other tests' schemas among them.
    schemas->showPopup();
    QAbstractItemView* list = schemas->view();
    const QModelIndex item = list->model()->index(target, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    ASSERT_EQ(schemas->currentIndex(), target);
    EXPECT_EQ(Dest->SchemaOptions().Schema, second);
    EXPECT_EQ(Dest->TableOptions().Schema, second);
    // Only "orders" exists in the second schema, so the name carries over and the key list reads
    // its three columns.
    EXPECT_EQ(DestPackage.Table.cbbDestTable->count(), 1);
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(DestPackage.Table.cbbUpdateKey->count(), 3);
    EXPECT_EQ(Dest->TableStruct().AllFields, (std::vector<std::string>{"id", "name", "extra"}));
    Sql("drop schema " + second + " cascade");
}

TEST_F(TargetPartsDb, MapsByNameWithSeparatorsAsUnderscoreElseByPosition)
{
    Sql("create table @.named (id integer, a_b text, c_d text, other text);"
        "create table @.five (f1 text, f2 text, f3 text, f4 text, f5 text);"
        "create table @.four (f1 text, f2 text, f3 text, f4 text)");
    struct Case {
        const char* Table;
        std::vector<std::string> Source;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        // The exact name, then "." ":" "\" read as "_"; the row left over takes its position.
        {"named", {"id", "a.b", "c:d", "x"}, {"id", "a_b", "c_d", "other"}},
        {"named", {"a\\b", "ID", "zz", "c_d"}, {"a_b", "id", "", "c_d"}},
        // No name matches and the table has a field per row: by position.
        {"five", {"p", "q", "r", "s", "t"}, {"f1", "f2", "f3", "f4", "f5"}},
        // Fewer fields than rows: nothing is guessed.
        {"four", {"p", "q", "r", "s", "t"}, {"", "", "", "", ""}},
    };
    // Each case reopens the parts with no table name, so ChooseTable makes the only table choice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table);
        SetSource(c.Source);
        Dest->TableOptions().TableName.clear();
        OpenParts();
        ChooseTable(c.Table);
        EXPECT_EQ(MappedFields(), c.Expected);
        // One grid row per source column, whatever the table has.
        EXPECT_EQ(MapController->MapView().Model().rowCount(), static_cast<int>(c.Source.size()));
    }
}

TEST_F(TargetPartsDb, GridEditorsByKeyboardAndTheDuplicateFieldMessage)
{
    Sql("create table @.orders (id integer, ordered timestamp, note text)");
    SetSource({"id", "when", "remark"}, {{"1", "2024-01-31 10:20:30", "a"}, {"2", "2024-02-01 08:00:00", "b"}});
    OpenParts();
    ChooseTable("orders");
    ASSERT_EQ(MappedFields(), (std::vector<std::string>{"id", "ordered", "note"}));
    // A date-time field gets the format its sample values show.
    EXPECT_FALSE(MapController->MapView().Model().Rows()[1].Format.isEmpty());
    EXPECT_TRUE(MapController->MapView().Model().Rows()[0].Format.isEmpty());

    // Row 3's table field to "id" through its drop-down, by keyboard.
    QTableView* grid = Grid();
    QComboBox* editor = OpenEditor(grid, 2, TFieldMapModel::colTableField);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Down);   // the first entry is "no field"
    ASSERT_EQ(editor->currentText(), QStringLiteral("id"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(MappedFields()[2], "id");

    ScriptedMessages().Clear();
    EXPECT_FALSE(Validate());
    // Field numbers are 1-based: grid row 2 is "field #3".
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"field #3 should not same as field #1 please change it."}));
    // The failing row becomes current.
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // Space on "Include" leaves the row out, and the map is good again.
    grid->setCurrentIndex(grid->model()->index(2, TFieldMapModel::colInclude));
    // Space toggles the Include check of the current cell.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(MapController->MapView().Model().Rows()[2].Include);
    ScriptedMessages().Clear();
    EXPECT_TRUE(Validate());

    QTest::mouseClick(MapPackage.btnSelectNone, Qt::LeftButton);
    ScriptedMessages().Clear();
    EXPECT_FALSE(Validate());
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"please select table fields."}));
    QTest::mouseClick(MapPackage.btnSelectAll, Qt::LeftButton);
    // Select All includes row 3 again, still on "id"; Home then picks "no field", so this time the
    // complaint is the unmapped field, not a duplicate.
    editor = OpenEditor(grid, 2, TFieldMapModel::colTableField);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Return);
    ScriptedMessages().Clear();
    EXPECT_FALSE(Validate());
    EXPECT_EQ(ScriptedMessages().Texts(), (std::vector<QString>{"please config field #3"}));
}

TEST_F(TargetPartsDb, TheMapIsSavedIntoTheSessionAndLoadedBack)
{
    Sql("create table @.orders (id integer, ordered timestamp, note text, total numeric)");
    SetSource({"id", "when", "remark", "sum"}, {{"1", "2024-01-31", "a", "1.5"}});
    OpenParts();
    ChooseTable("orders");
    TFieldMapModel& model = MapController->MapView().Model();
    // Leave "remark" out, send "sum" to "note" and give it a NULL text.
    model.setData(model.index(2, TFieldMapModel::colInclude), Qt::Unchecked, Qt::CheckStateRole);
    model.setData(model.index(3, TFieldMapModel::colTableField), QStringLiteral("note"), Qt::EditRole);
    model.setData(model.index(3, TFieldMapModel::colNullIf), QStringLiteral("n/a"), Qt::EditRole);
    model.setData(model.index(1, TFieldMapModel::colFormat), QStringLiteral("yyyy-mm-dd"), Qt::EditRole);
    ASSERT_TRUE(Validate());
    MapController->SaveSessionOptions();

    EXPECT_TRUE(SourceSet.Source.MapColumns);
    // Indexes of the included source columns as text: 2 is missing because "remark" was left out.
    EXPECT_THAT(SourceSet.Source.ColumnIndexes, ElementsAre("0", "1", "3"));
    EXPECT_THAT(SourceSet.Source.SelectedColumnNames, ElementsAre("id", "when", "sum"));
    EXPECT_THAT(Dest->DestFields, ElementsAre("id", "ordered", "note"));
    // Formats and null texts are keyed by the destination field, not the source column.
    EXPECT_EQ(Dest->DateFormats.Value("ordered"), "yyyy-mm-dd");
    EXPECT_EQ(Dest->NullValues.Value("note"), "n/a");

    // A new page over the same options shows the same map.
    OpenParts();
    const auto& rows = MapController->MapView().Model().Rows();
    ASSERT_EQ(rows.size(), 4u);
    // The excluded row is still shown, unmapped and unchecked.
    EXPECT_THAT(MappedFields(), ElementsAre("id", "ordered", "", "note"));
    EXPECT_TRUE(rows[0].Include);
    EXPECT_FALSE(rows[2].Include);
    EXPECT_EQ(rows[1].Format, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(rows[3].NullIf, QStringLiteral("n/a"));
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentText(), QStringLiteral("orders"));
}

TEST_F(TargetPartsDb, ASessionsColumnListPairsEachColumnWithItsOwnField)
{
    Sql("create table @.orders (id integer, ordered timestamp, note text, total numeric)");
    SetSource({"id", "when", "remark", "sum"}, {{"1", "2024-01-31", "a", "1.5"}});
    OpenParts();
    ChooseTable("orders");
    DestController->SaveSessionOptions();
    // A session written by hand lists its columns out of order; "gone" has left the source.
    SourceSet.Source.MapColumns = true;
    // With no indexes, columns are paired with destination items by their names only.
    SourceSet.Source.ColumnIndexes.clear();
    for (const auto& [names, expected] :
         std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"sum", "id"}, {"id", "", "", "total"}},
             {{"id", "gone", "sum"}, {"id", "", "", "total"}}}) {
        SourceSet.Source.SelectedColumnNames = names;
        Dest->ClearDestItems();
        for (const std::string& name : names)
            Dest->AddDestItem({name == "sum" ? "total" : name == "id" ? "id" : "note", "", name == "sum" ? "-" : "",
                               false});
        OpenParts();
        // Unlisted columns and the item of "gone", which the source lacks, leave rows unmapped;
        // "sum" still finds "total" although listed first.
        EXPECT_EQ(MappedFields(), expected);
        // The null text follows "sum" to its row, not the item's position in the list.
        EXPECT_EQ(MapController->MapView().Model().Rows()[3].NullIf, QStringLiteral("-"));
    }
}

TEST_F(TargetPartsDb, TheDestinationSetControllerServesTheTableParts)
{
    Sql("create table @.orders (id integer, name text)");
    SetSource({"id", "name"}, {}, "orders");
    T1ItemDestSetOptions set(std::move(Dest));
    auto& dest = static_cast<TTableDestOptions&>(set.Options());
    dest.TableOptions().TableName = "orders";
    dest.TableOptions().LoadType = "Update";
    dest.TableOptions().UpdateKey = "id";
    dest.AfterLoad();
    // The dialog is never shown here, so the checks below use isHidden, which reflects an explicit
    // hide, not isVisible.
    Host = std::make_unique<TSetTableDlg>();
    DestPackage.BindControls(Host.get());
    T1ItemDestSetController controller;
    controller.SetOptions(&set);
    controller.SetSourceSetOptions(&SourceSet);
    controller.Initialize(&DestPackage);
    controller.LoadSessionOptions();
    EXPECT_EQ(DestPackage.Table.cbbDestTable->currentText(), QStringLiteral("orders"));
    EXPECT_EQ(DestPackage.Table.cbbLoadType->currentText(), QStringLiteral("Update"));
    EXPECT_EQ(DestPackage.Table.cbbUpdateKey->currentText(), QStringLiteral("id"));
    EXPECT_FALSE(DestPackage.Table.cbbUpdateKey->isHidden());
    EXPECT_TRUE(controller.Validate());

    int changes = 0;
    // Counted only from here, so changes made while loading are not included.
    controller.OnChanged = [&](QObject*) { ++changes; };
    DestPackage.Table.cbbLoadType->setFocus();
    // One Up moves from "Update" to the entry before it, "Replace", and raises exactly one change.
    QTest::keyClick(DestPackage.Table.cbbLoadType, Qt::Key_Up);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dest.TableOptions().LoadType, "Replace");
    EXPECT_TRUE(DestPackage.Table.cbbUpdateKey->isHidden());
}

} // namespace
} // namespace tarnwick::test
