/*
 * Test fixture for the target step's destination and field map parts. SetUp gives each test its
 * own schema, created empty on the test server, and a factory logged on to that server. OpenParts
 * builds the host dialog, binds both control packages to it and loads both controllers from the
 * options, with destination changes forwarded to the field map. Sql, Value and TableExists open a
 * separate connection for each statement, replacing "@." with the test's schema. TearDown drops
 * the schema and releases the parts.
 */
#include "TargetFixture.h"

#include "app/Tarnwick.h"
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "support/TestConnection.h"
#include "support/TestServer.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/pages/FieldMapView.h"

#include <QComboBox>
#include <QTableView>
#include <QTest>

#include <cctype>

namespace tarnwick::test {
namespace {

// Replaces only the '@' of each "@." with the schema, so "insert into @.orders" becomes "insert
// into gt_x.orders" for schema "gt_x"; the next search starts past the inserted name.
std::string InSchema(std::string sql, const std::string& schema)
{
    for (std::size_t at = sql.find("@."); at != std::string::npos; at = sql.find("@.", at + schema.size()))
        sql.replace(at, 1, schema);
    return sql;
}

} // namespace

void TargetDb::SetUp()
{
    TARNWICK_REQUIRE_SERVER();
    // The function-local static runs the registration once per process, however many tests run
    // SetUp.
    static const bool registered = [] {
        RegisterStartupClasses();
        return true;
    }();
    (void)registered;
    // Lowercased because Postgres folds unquoted names to lower case, so TableExists and the
    // information_schema queries find the schema under this exact spelling.
    Schema = "gt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40);
    for (char& c : Schema)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Dropped first so a schema left by an earlier, aborted run of the same test cannot fail the
    // create.
    Sql("drop schema if exists " + Schema + " cascade; create schema " + Schema);
    const ServerSettings s = serverSettings();
    Factory = std::make_unique<TDBObjectFactory>("Postgres");
    // ASSERT_TRUE returns from SetUp on a failed logon, leaving Dest unset.
    ASSERT_TRUE(Factory->GetLogon().LogonFromParams({"server=" + s.host, "port=" + s.port, "database=" + s.database,
                                                     "username=" + s.user, "password=" + s.password}));
    Dest = NewTableDestOptions(Factory.get());
    Dest->SchemaOptions().Schema = Schema;
    Dest->TableOptions().Schema = Schema;
    // "Append" hides the update key box until a test chooses another load type.
    Dest->TableOptions().LoadType = "Append";
}

void TargetDb::TearDown()
{
    // Schema is empty when SetUp stopped before naming it, and then there is nothing to drop.
    if (!Schema.empty() && serverConfigured())
        Sql("drop schema if exists " + Schema + " cascade");
    // Controllers go first: OpenParts handed them Dest.get() and the dialog's controls.
    MapController.reset();
    DestController.reset();
    Host.reset();
    Dest.reset();
    Factory.reset();
}

void TargetDb::Sql(const std::string& sql) const
{
    TConnection connection = OpenTestConnection();
    connection.Execute(InSchema(sql, Schema));
}

std::string TargetDb::Value(const std::string& sql) const
{
    TConnection connection = OpenTestConnection();
    // Gives only the first column of the first row as text.
    return connection.Execute(InSchema(sql, Schema)).Value(0, 0);
}

bool TargetDb::TableExists(const std::string& table) const
{
    // The count comes back as text, so a missing table is the string "0".
    return Value(std::string("select count(*) from information_schema.tables where table_schema = '") + Schema +
                 "' and table_name = '" + table + "'") != "0";
}

void TargetDb::SetSource(const std::vector<std::string>& columns, const std::vector<std::vector<std::string>>& rows,
                         const std::string& proposedTable)
{
    SourceSet.Source.OriginColumnNames = columns;
    SourceSet.Source.SampleRows = rows;
    SourceSet.Source.ProposedTableName = proposedTable;
}

void TargetDb::OpenParts()
{
    Host = std::make_unique<TTargetHostDialog>();
    // Both packages find their controls on the dialog by object name.
    DestPackage.BindControls(Host.get());
    MapPackage.BindControls(Host.get());
    Dest->AfterLoad();
    DestController = std::make_unique<TTableDestController>();
    DestController->SetOptions(Dest.get());
    DestController->SetSourceSetOptions(&SourceSet);
    MapController = std::make_unique<TTableFieldMapController>();
    MapController->SetItemOptions(&SourceSet.Source, Dest.get());
    DestController->Initialize(&DestPackage);
    MapController->Initialize(&MapPackage);
    // Wired before LoadSessionOptions, so a destination change made while loading already reaches
    // the field map.
    DestController->OnChanged = [this](QObject*) { MapController->DestChanged(); };
    MapController->OnChanged = [](QObject*) {};
    DestController->LoadSessionOptions();
    MapController->LoadSessionOptions();
    Host->show();
    // isVisible checks in the tests need the dialog actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
}

void TargetDb::ChooseTable(const std::string& table)
{
    QComboBox* box = DestPackage.Table.cbbDestTable;
    const int index = box->findText(QString::fromStdString(table));
    // The table's name is streamed into the failure message.
    ASSERT_GE(index, 0) << table;
    box->setFocus();
    // Home, then Down to the entry: each step is a user's choice.
    QTest::keyClick(box, Qt::Key_Home);
    // Each Down moves one entry, so reaching index 3 takes three presses after Home.
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText().toStdString(), table);
}

void TargetDb::ChooseLoadType(const char* loadType)
{
    QComboBox* box = DestPackage.Table.cbbLoadType;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    // Stops at the last entry when the text is never found, and the assertion below then fails.
    while (box->currentText() != QString::fromLatin1(loadType) && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentText(), QString::fromLatin1(loadType));
}

bool TargetDb::Validate()
{
    // Saves the controls into the options first, so validation checks what is on screen; && skips
    // the map's check when the destination fails.
    DestController->SaveSessionOptions();
    return DestController->Validate() && MapController->Validate();
}

QTableView* TargetDb::Grid() const { return static_cast<QTableView*>(MapPackage.grdFields); }

std::vector<std::string> TargetDb::MappedFields() const
{
    std::vector<std::string> fields;
    // An unmapped row gives an empty text.
    for (const auto& row : MapController->MapView().Model().Rows())
        fields.push_back(row.TableField.toStdString());
    return fields;
}

} // namespace tarnwick::test
