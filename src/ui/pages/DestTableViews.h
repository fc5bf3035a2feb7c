#pragma once
// The views of the destination parts: the schema box (with the optional table
// list), and the table box with "Create New Table", "Refresh Tables", the
// load type and the update key. Catalogue reads are short single statements:
// through the wizard's reads on their worker, or, where there are none, at
// once while a busy cursor shows.
#include "ui/framework/DataConvertView.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QStringListModel;

namespace tarnwick {

class TCatalogueReads;
class TDBDictionary;
class TDBSchemaSource;
class TDestSchemaUIPackage;
class TDestTableUIPackage;
class TNewTableCreator;
class TSourceOptions;

// What the target step lists first, read in one go: whether the database has
// schemas, their names, the default one and the tables in it. The wizard reads
// it on its worker once its own connection has opened there.
struct TDestCatalogue {
    bool Schemas = false;
    std::vector<std::string> SchemaNames;
    std::string DefaultSchema;
    std::vector<std::string> Tables;
};
TDestCatalogue ReadDestCatalogue(TDBDictionary& dictionary);

class TDestSchemaView : public TDataConvertView {
    Q_OBJECT
public:
    // Lists the catalogue's schemas and selects the default one; without
    // schemas the label and the box hide. No catalogue: both stay empty.
    TDestSchemaView(TDestSchemaUIPackage& package, TDBDictionary* dictionary);

    // The entry of that name; when there is none but a name was given, the first entry.
    void SelectSchema(const std::string& name);
    std::string SchemaName() const;
    // Fills the box from a catalogue read elsewhere and selects its default schema.
    void ShowCatalogue(const TDestCatalogue& catalogue);

private:
    void SchemaChanged();
    void RefreshTableList();

    TDestSchemaUIPackage& Package;
    TDBDictionary* Dictionary;
    QStringListModel* TableList = nullptr;
};

class TDestTableView : public TDataConvertView {
    Q_OBJECT
public:
    // The factory (not owned) gives the catalogue and the connection; the
    // current schema starts as the catalogue's default schema.
    TDestTableView(TDestTableUIPackage& package, TDBSchemaSource* factory);
    ~TDestTableView() override;

    void SetSourceOptions(TSourceOptions* source) { Source = source; }
    // From now on the user's choices read through `reads` (not owned) on its
    // worker, each result shown when it arrives; without, they read at once.
    void SetReads(TCatalogueReads* reads) { Reads = reads; }
    // A new schema keeps the selected table's name and reloads the list;
    // `then` once the list and the update keys are in.
    void FollowSchema(const std::string& schema, std::function<void()> then);
    // A saved choice: the schema's tables (read again for another schema
    // only), then the table and its update keys; the update key set stays.
    void OpenTable(const std::string& schema, const std::string& table);
    const std::string& Schema() const { return Schema_; }
    // The load type; "Update" and "Upsert" show the update key.
    void SelectLoadType(const std::string& loadType);
    void SetUpdateKey(const std::string& key);
    std::string TableName() const;
    std::string LoadType() const;
    std::string UpdateKey() const;

    // "Refresh Tables": the list again, the selected name and the update key kept.
    void RefreshTables();
    // "Create New Table": the create-table dialog with the source's columns.
    void CreateNewTable();
    // Selects the table named as the source proposes; true when there is one,
    // and then `then` once its update keys are in.
    bool ProposeTable(std::function<void()> then);
    // The default schema and its tables from a catalogue read elsewhere; no
    // table selected, and the update key as it was.
    void ShowCatalogue(const TDestCatalogue& catalogue);

    bool ValidateView() override;

    // The columns the create-table dialog proposes for the source (name, type).
    static std::vector<std::pair<std::string, std::string>> ProposedColumns(const TSourceOptions& source,
                                                                            const std::string& dbType);

private:
    // Reads through the reads, or at once without; what a read finds after a
    // later one of the same kind (the same ticket) was asked for is dropped.
    template <class T>
    void ReadThen(unsigned& ticket, std::function<T(TDBDictionary&)> read, std::function<void(const T&)> apply);
    void LoadTablesThen(const std::string& selected, bool keepKey, std::function<void()> then);
    void ShowTables(const std::vector<std::string>& tables);
    void SelectTableThen(const std::string& name, bool keepKey, std::function<void()> then);
    // The update key list of the selected table; the key typed stays when `keepKey`.
    void RefreshUpdateKeys(bool keepKey, std::function<void()> then);
    void ShowUpdateKey();
    void TableChanged();
    void LoadTypeChanged();
    void UpdateKeyChanged();
    void TableCreated(const QString& name);

    TDestTableUIPackage& Package;
    TDBSchemaSource* Factory;
    TDBDictionary* Dictionary;
    TSourceOptions* Source = nullptr;
    std::string Schema_;
    std::unique_ptr<TNewTableCreator> Creator;
    TCatalogueReads* Reads = nullptr;
    // Of the latest table list and update key reads asked for. A key read does
    // not drop a list read still to come: that one then refreshes the keys.
    unsigned TablesTicket = 0;
    unsigned KeysTicket = 0;
};

} // namespace tarnwick
