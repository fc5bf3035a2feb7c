/*
 * Drives the destination schema and table controls from a database catalogue. TDestSchemaView
 * reads the schemas at once when it is built and fills the schema box, plus the table grid when
 * one exists. TDestTableView keeps the chosen schema in Schema_ and loads tables and update-key
 * choices through ReadThen. ReadThen either reads at once under a busy cursor, or queues on Reads
 * and applies only the latest answer for each ticket counter. User changes are announced through
 * NotifyChanged, and table changes wait until the update keys that depend on them have reloaded.
 * New tables go through TNewTableCreator, after which the table list reloads with the new name
 * selected.
 */
#include "ui/pages/DestTableViews.h"

#include "dbschema/DBDictionary.h"
#include "dbschema/TableStruct.h"
#include "dbwrite/DestTableCreator.h"
#include "dbwrite/DestTableOptions.h"
#include "jsonsource/SourceOptions.h"
#include "log/Log.h"
#include "ui/framework/MessageService.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/pages/CatalogueReads.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/tablecreate/NewTableCreator.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

namespace tarnwick {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QStringList QList(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << Q(name);
    return list;
}

// A catalogue read with a busy cursor; a failure shows its message and gives
// the fallback.
template <class T, class Read>
T ReadCatalogue(Read read, T fallback = {})
{
    // The cursor stays busy until the read returns or fails. Only std::exception is caught;
    // anything else propagates.
    TBusyCursor busy;
    try {
        return read();
    } catch (const std::exception& error) {
        ShowReadError(QString::fromUtf8(error.what()));
        return fallback;
    }
}

// Whether there is a catalogue on an open connection to read from.
bool Usable(const TDBDictionary* dictionary)
{
    return dictionary && dictionary->Connection() && dictionary->Connection()->IsOpen();
}

// The schema part of the catalogue: the tables are left out.
TDestCatalogue ReadSchemas(TDBDictionary& dictionary)
{
    // Without schema support, the names stay empty and DefaultSchema stays "", which later queries
    // pass as the schema.
    TDestCatalogue found;
    found.Schemas = dictionary.SupportsSchemas();
    if (found.Schemas) {
        found.SchemaNames = dictionary.GetSchemas();
        found.DefaultSchema = dictionary.GetDefaultSchema();
    }
    return found;
}

// The update key choice: the table's unique columns first, then its other columns.
std::vector<std::string> ReadKeyNames(TDBDictionary& dictionary, const std::string& schema, const std::string& table)
{
    // Names already in the list are skipped. For example, unique columns {id} with columns {id,
    // name} give {id, name}.
    std::vector<std::string> list = dictionary.GetUniqueColumns(schema, table);
    for (const std::string& field : dictionary.GetDBFieldTypes(schema, table).Names()) {
        if (std::find(list.begin(), list.end(), field) == list.end())
            list.push_back(field);
    }
    return list;
}

} // namespace

// Tables come from the default schema only.
TDestCatalogue ReadDestCatalogue(TDBDictionary& dictionary)
{
    TDestCatalogue found = ReadSchemas(dictionary);
    found.Tables = dictionary.GetTables(found.DefaultSchema);
    return found;
}

// ---- schema

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary)
    : Package(package), Dictionary(dictionary)
{
    if (Package.grdTableList) {
        TableList = new QStringListModel(this);
        Package.grdTableList->setModel(TableList);
    }
    // An unusable connection shows an empty catalogue, which hides the schema label and box.
    ShowCatalogue(Usable(Dictionary) ? ReadCatalogue<TDestCatalogue>([this] { return ReadSchemas(*Dictionary); })
                                     : TDestCatalogue());
    // activated fires only on user picks, not on setCurrentIndex, so filling the box in code never
    // notifies.
    AddMutedEvent(Package.cbbDestSchema, "OnChange", qOverload<int>(&QComboBox::activated), [this] { SchemaChanged(); });
}

void TDestSchemaView::SelectSchema(const std::string& name)
{
    // A name that is not in a non-empty list falls back to the first schema. For example, "public"
    // with the list {a, b} selects "a". An empty name clears the selection, unless the list holds
    // an empty entry.
    QComboBox* box = Package.cbbDestSchema;
    int index = box->findText(Q(name));
    if (index < 0 && !name.empty() && box->count() > 0)
        index = 0;
    box->setCurrentIndex(index);
    RefreshTableList();
}

void TDestSchemaView::ShowCatalogue(const TDestCatalogue& catalogue)
{
    Package.cbbDestSchema->clear();
    Package.cbbDestSchema->addItems(QList(catalogue.SchemaNames));
    Package.lblDestSchema->setVisible(catalogue.Schemas);
    Package.cbbDestSchema->setVisible(catalogue.Schemas);
    SelectSchema(catalogue.DefaultSchema);
}

std::string TDestSchemaView::SchemaName() const { return Package.cbbDestSchema->currentText().toStdString(); }

void TDestSchemaView::RefreshTableList()
{
    if (!TableList || !Usable(Dictionary))
        return;
    const std::string schema = SchemaName();
    // This read is synchronous, unlike the table view's reads.
    TableList->setStringList(QList(ReadCatalogue<std::vector<std::string>>([&] { return Dictionary->GetTables(schema); })));
}

void TDestSchemaView::SchemaChanged()
{
    RefreshTableList();
    NotifyChanged(Package.cbbDestSchema);
}

// ---- table

TDestTableView::TDestTableView(TDestTableUIPackage& package, TDBSchemaSource* factory)
    : Package(package), Factory(factory), Dictionary(factory ? &factory->GetDictionary() : nullptr)
{
    // The default schema is read at once, while the table list below goes through ReadThen.
    if (Usable(Dictionary))
        Schema_ = ReadCatalogue<std::string>([this] {
            return Dictionary->SupportsSchemas() ? Dictionary->GetDefaultSchema() : std::string();
        });
    QComboBox* loadTypes = Package.cbbLoadType;
    loadTypes->clear();
    for (const char* type : kLoadTypes)
        loadTypes->addItem(QString::fromLatin1(type));
    loadTypes->setCurrentIndex(0);
    // The key box is editable with NoInsert, so a typed key stays as edit text but is never added
    // to the list.
    Package.cbbUpdateKey->setEditable(true);
    Package.cbbUpdateKey->setInsertPolicy(QComboBox::NoInsert);
    ShowUpdateKey();
    // Loads the default schema's tables with nothing selected and the key cleared.
    LoadTablesThen({}, false, nullptr);

    AddMutedEvent(Package.btnNewTable, "OnClick", &QAbstractButton::clicked, [this] { CreateNewTable(); });
    AddMutedEvent(Package.btnRefreshTables, "OnClick", &QAbstractButton::clicked, [this] { RefreshTables(); });
    AddMutedEvent(Package.cbbDestTable, "OnChange", qOverload<int>(&QComboBox::activated), [this] { TableChanged(); });
    AddMutedEvent(Package.cbbLoadType, "OnChange", qOverload<int>(&QComboBox::activated), [this] { LoadTypeChanged(); });
    AddMutedEvent(Package.cbbUpdateKey, "OnChange", qOverload<int>(&QComboBox::activated), [this] { UpdateKeyChanged(); });
    AddMutedEvent(Package.cbbUpdateKey->lineEdit(), "OnEdit", &QLineEdit::textEdited, [this] { UpdateKeyChanged(); });
}

TDestTableView::~TDestTableView() = default;

template <class T>
void TDestTableView::ReadThen(unsigned& latest, std::function<T(TDBDictionary&)> read,
                              std::function<void(const T&)> apply)
{
    // Every call takes a new ticket from the counter it is given.
    const unsigned ticket = ++latest;
    if (!Reads) {
        // Without Reads, the answer is read and applied at once.
        apply(Usable(Dictionary) ? ReadCatalogue<T>([&] { return read(*Dictionary); }) : T());
        return;
    }
    // Only the latest read shows: one asked for later drops what this one finds.
    Reads->Read<T>([read](TDBDictionary& dictionary) { return Usable(&dictionary) ? read(dictionary) : T(); },
                   [&latest, ticket, apply](const T& found) {
                       if (ticket == latest)
                           apply(found);
                   });
}

void TDestTableView::LoadTablesThen(const std::string& selected, bool keepKey, std::function<void()> then)
{
    // The schema is copied now, so a later change of Schema_ cannot alter a query that is already
    // queued.
    const std::string schema = Schema_;
    ReadThen<std::vector<std::string>>(TablesTicket,
                                       [schema](TDBDictionary& dictionary) { return dictionary.GetTables(schema); },
                                       [this, selected, keepKey, then](const std::vector<std::string>& tables) {
                                           ShowTables(tables);
                                           SelectTableThen(selected, keepKey, then);
                                       });
}

void TDestTableView::ShowTables(const std::vector<std::string>& tables)
{
    Package.cbbDestTable->clear();
    Package.cbbDestTable->addItems(QList(tables));
    // Nothing is selected until SelectTableThen picks a name.
    Package.cbbDestTable->setCurrentIndex(-1);
}

void TDestTableView::ShowCatalogue(const TDestCatalogue& catalogue)
{
    // This replaces the schema and the tables without reloading keys or selecting a table.
    Schema_ = catalogue.DefaultSchema;
    ShowTables(catalogue.Tables);
}

void TDestTableView::OpenTable(const std::string& schema, const std::string& table)
{
    // If the schema is unchanged, only the selection moves and a typed key is kept. Otherwise the
    // new schema's tables load first.
    if (schema == Schema_) {
        SelectTableThen(table, true, nullptr);
        return;
    }
    Schema_ = schema;
    LoadTablesThen(table, true, nullptr);
}

void TDestTableView::FollowSchema(const std::string& schema, std::function<void()> then)
{
    if (schema == Schema_) {
        then();
        return;
    }
    // The current table name is carried into the new schema. If it is absent there, findText gives
    // -1 and nothing is selected, and the key is cleared.
    const std::string kept = TableName();
    Schema_ = schema;
    LoadTablesThen(kept, false, std::move(then));
}

void TDestTableView::SelectTableThen(const std::string& name, bool keepKey, std::function<void()> then)
{
    // An empty name or an unknown one leaves the table box with no selection.
    Package.cbbDestTable->setCurrentIndex(name.empty() ? -1 : Package.cbbDestTable->findText(Q(name)));
    RefreshUpdateKeys(keepKey, std::move(then));
}

std::string TDestTableView::TableName() const { return Package.cbbDestTable->currentText().trimmed().toStdString(); }

void TDestTableView::RefreshUpdateKeys(bool keepKey, std::function<void()> then)
{
    QComboBox* keys = Package.cbbUpdateKey;
    // When the key is kept, the typed text survives the clear.
    const QString typed = keepKey ? keys->currentText() : QString();
    keys->clear();
    keys->setEditText(typed);
    const std::string table = TableName();
    // With no table there is nothing to read, so `then` runs at once.
    if (table.empty()) {
        if (then)
            then();
        return;
    }
    const std::string schema = Schema_;
    ReadThen<std::vector<std::string>>(
        KeysTicket, [schema, table](TDBDictionary& dictionary) { return ReadKeyNames(dictionary, schema, table); },
        [keys, then](const std::vector<std::string>& names) {
            // A key given while the list was read stays.
            const QString given = keys->currentText();
            keys->addItems(QList(names));
            // setCurrentIndex(-1) can blank the edit text, so the given text is written back
            // afterwards. For example, a typed "code" that is not in the list stays as text.
            keys->setCurrentIndex(keys->findText(given));
            keys->setEditText(given);
            if (then)
                then();
        });
}

void TDestTableView::SelectLoadType(const std::string& loadType)
{
    // An unknown load type gives -1, a blank type, and the key controls are hidden.
    Package.cbbLoadType->setCurrentIndex(Package.cbbLoadType->findText(Q(loadType)));
    ShowUpdateKey();
}

std::string TDestTableView::LoadType() const { return Package.cbbLoadType->currentText().toStdString(); }

void TDestTableView::SetUpdateKey(const std::string& key)
{
    const int index = Package.cbbUpdateKey->findText(Q(key));
    Package.cbbUpdateKey->setCurrentIndex(index);
    // The text is set as well, so a key that is not in the list still shows.
    Package.cbbUpdateKey->setEditText(Q(key));
}

std::string TDestTableView::UpdateKey() const
{
    return Package.cbbUpdateKey->currentText().trimmed().toStdString();
}

void TDestTableView::ShowUpdateKey()
{
    const std::string type = LoadType();
    // Only Update and Upsert need a key, matching the check in ValidateView.
    const bool keyed = type == "Update" || type == "Upsert";
    Package.lblUpdateKey->setVisible(keyed);
    Package.cbbUpdateKey->setVisible(keyed);
}

void TDestTableView::TableChanged()
{
    // Notifies only after the key list has reloaded for the new table.
    RefreshUpdateKeys(false, [this] { NotifyChanged(Package.cbbDestTable); });
}

void TDestTableView::LoadTypeChanged()
{
    ShowUpdateKey();
    NotifyChanged(Package.cbbLoadType);
}

void TDestTableView::UpdateKeyChanged() { NotifyChanged(Package.cbbUpdateKey); }

void TDestTableView::RefreshTables()
{
    LoadTablesThen(TableName(), true, nullptr);
}

std::vector<std::pair<std::string, std::string>> TDestTableView::ProposedColumns(const TSourceOptions& source,
                                                                                 const std::string& dbType)
{
    TTableStruct described;
    described.DestFieldNames = source.OriginColumnNames;
    std::vector<std::pair<std::string, std::string>> columns;
    try {
        described.ReadSourceSampleForFieldTypes(source.SampleRows);
        TTableCreateHelper helper;
        helper.MapTypes(described.GetFieldTypeNames(), dbType);
        for (const std::string& line : helper.MappedFields) {
            // Each mapped line is split at its last '='. For example, "Amount=NUMERIC" gives
            // ("Amount", "NUMERIC"), and a line without '=' becomes a name with an empty type.
            const std::size_t eq = line.rfind('=');
            columns.emplace_back(line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
        }
    } catch (const std::exception& error) {
        // A sample that does not fit the names: the names alone, with the default type.
        TLog::Global().Debug(error.what());
        columns.clear();
        // Empty names are numbered by position; for example, an empty third column becomes
        // "Field_2".
        for (std::size_t i = 0; i < source.OriginColumnNames.size(); ++i) {
            const std::string& name = source.OriginColumnNames[i];
            columns.emplace_back(name.empty() ? "Field_" + std::to_string(i) : name, std::string());
        }
    }
    return columns;
}

void TDestTableView::CreateNewTable()
{
    // With no schema source, the button does nothing.
    if (!Factory)
        return;
    if (!Creator) {
        // The creator is made once. When Reads exists, its statements queue with the catalogue
        // reads on the same connection.
        Creator = std::make_unique<TNewTableCreator>(*Factory, Reads ? Reads->Runner() : TDBRunner(),
                                                     Package.cbbDestTable->window());
        connect(Creator.get(), &TNewTableCreator::tableCreated, this, &TDestTableView::TableCreated);
    }
    // The source's proposed name comes first, then the current table name.
    std::string proposed = Source ? Source->ProposedTableName : std::string();
    if (proposed.empty())
        proposed = TableName();
    Creator->CreateTable(Q(Schema_), proposed,
                         Source ? ProposedColumns(*Source, Factory->GetDBType())
                                : std::vector<std::pair<std::string, std::string>>());
}

void TDestTableView::TableCreated(const QString& name)
{
    // Reloads the tables selecting the new one, clears the key, and notifies only after that
    // finishes.
    LoadTablesThen(name.toStdString(), false, [this] { NotifyChanged(Package.btnNewTable); });
}

bool TDestTableView::ProposeTable(std::function<void()> then)
{
    if (!Source)
        return false;
    const int index = Package.cbbDestTable->findText(Q(Source->ProposedTableName));
    // Returns false when there is no source, the proposed name is empty, or the name is not in the
    // list. Returns true as soon as selection starts, before `then` runs.
    if (Source->ProposedTableName.empty() || index < 0)
        return false;
    SelectTableThen(Source->ProposedTableName, false, std::move(then));
    return true;
}

bool TDestTableView::ValidateView()
{
    const auto fail = [](const QString& message, QWidget* focus) {
        Messages().Information(focus->window(), focus->window()->windowTitle(), message);
        focus->setFocus();
        return false;
    };
    // The checks run in order (table, load type, key) and stop at the first failure, which takes
    // the focus.
    if (TableName().empty())
        return fail(QStringLiteral("select table name"), Package.cbbDestTable);
    const std::string type = LoadType();
    if (type.empty())
        return fail(QStringLiteral("select load type"), Package.cbbLoadType);
    if ((type == "Update" || type == "Upsert") && UpdateKey().empty())
        return fail(QStringLiteral("select update key"), Package.cbbUpdateKey);
    return true;
}

} // namespace tarnwick
