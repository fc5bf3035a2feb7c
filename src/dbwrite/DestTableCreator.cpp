/*
 * Turns a source table description into a table definition and creates it. MapTypes converts
 * "name=type" lines to the target database's types. BuildTableInfo gives each field a normalized,
 * unique column name and a type, taken from the mapping or from the builder's default. CreateTable
 * passes that definition to the builder only for the length of the create call and records the
 * name on success.
 */
#include "dbwrite/DestTableCreator.h"

#include "connection/SqlExecutor.h"
#include "dbschema/FieldTypeNameMap.h"
#include "dbschema/TableStruct.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <algorithm>

namespace tarnwick {

void TTableCreateHelper::MapTypes(const std::vector<std::string>& sourceList, const std::string& dbType)
{
    TFieldTypeNameMap map;
    map.SelectDatabase(dbType);
    TLogger& log = TLog::Global();
    log.Debug("Source DB Type: Query");
    std::string text;
    for (const std::string& line : sourceList)
        text += line + "\r\n";
    log.Debug(text);
    MappedFields.clear();
    for (const std::string& line : sourceList) {
        // rfind lets a name contain '='. A line with no '=' becomes the whole name with an empty
        // type, which is still passed to MapType.
        const std::size_t eq = line.rfind('=');
        const std::string name = line.substr(0, eq);
        const std::string type = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        MappedFields.push_back(name + "=" + map.MapType(type));
    }
    log.Debug("Dest DB Type: " + dbType);
    text.clear();
    for (const std::string& line : MappedFields)
        text += line + "\r\n";
    log.Debug(text);
}

TDestTableCreator::TDestTableCreator(TConnection& connection, const std::string& dbType)
    : Executor(std::make_unique<TUniSqlExecutor>(&connection)), Creator(NewTableCreator(dbType)), DBType(dbType)
{
    // Throwing here guarantees that Creator is non-null in every other member.
    if (!Creator)
        throw Exception("No table builder for the database type " + dbType);
    Creator->SetSqlExecutor(Executor.get());
}

TDestTableCreator::~TDestTableCreator() = default;

TTableInfo TDestTableCreator::BuildTableInfo(const TTableStruct& source, const std::string& schema,
                                             const std::string& tableName)
{
    Helper.TableName = tableName;
    Helper.FieldNames = source.DestFieldNames;
    // Cleared so that a source without types does not reuse the mapping from an earlier call.
    Helper.MappedFields.clear();
    if (!source.FieldTypes.empty())
        Helper.MapTypes(source.GetFieldTypeNames(), DBType);

    TTableInfo info(schema, Creator->NormalizeTableName(tableName));
    for (std::size_t i = 0; i < source.DestFieldNames.size(); ++i) {
        std::string name = Creator->NormalizeFieldName(source.DestFieldNames[i]);
        if (name.empty())
            name = Creator->NormalizeFieldName("Field_" + std::to_string(i));
        // Two members that clean to one name get distinct columns.
        const std::string base = name;
        // If "Name" is already taken, "Name_2", "Name_3" and so on are tried until one is free.
        // The suffixed name is not normalized again.
        for (int n = 2; std::find(info.Columns.begin(), info.Columns.end(), name) != info.Columns.end(); ++n)
            name = base + "_" + std::to_string(n);
        info.Columns.push_back(name);
        std::string type = Creator->DefaultType();
        if (!Helper.MappedFields.empty()) {
            // MappedFields is indexed by field position, so it must have one entry for each entry
            // of DestFieldNames.
            const std::string& mapped = Helper.MappedFields[i];
            type = mapped.substr(mapped.rfind('=') + 1);
        }
        // An empty mapped type also falls back to the builder's default.
        info.ColumnTypes.SetValue(name, type.empty() ? Creator->DefaultType() : type);
    }
    return info;
}

bool TDestTableCreator::CreateTable(const TTableStruct& source, const std::string& schema,
                                    const std::string& tableName)
{
    const TTableInfo info = BuildTableInfo(source, schema, tableName);
    if (info.TableName.empty())
        throw Exception("The table name is empty");
    if (info.Columns.empty())
        throw Exception("The table has no columns");
    Creator->SetTableInfo(&info);
    const bool created = Creator->CreateTable();
    // info is local, so the builder's pointer to it is cleared before info goes away. An exception
    // from CreateTable skips this.
    Creator->SetTableInfo(nullptr);
    // The normalized name is recorded only on success; a failed attempt keeps the previous name.
    if (created)
        CreatedTable = info.TableName;
    return created;
}

} // namespace tarnwick
