/*
 * Implements the catalogue operations that do not depend on the database: the dialect helper
 * chosen from the connection's provider, statement text built around the helper's qualified name,
 * a table's column list read from an empty select, and the single-column unique indexes taken from
 * GetIndexes. SetConnection must come first, because until then Helper and every statement builder
 * throw, and RequireConnection throws whenever the connection is null.
 */
#include "dbschema/DBDictionary.h"

#include "dbschema/PostgresDBHelper.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace tarnwick {

std::unique_ptr<TDBHelper> NewDBHelperFor(const std::string& providerOrType)
{
    // Case is ignored, so "PostgreSQL" and "postgres9" both give the PostgreSQL helper, and an
    // empty name gives the generic one.
    if (LowerAscii(providerOrType).find("postgres") != std::string::npos)
        return std::make_unique<TPostgresDBHelper>();
    return std::make_unique<TDBHelper>();
}

void TDBDictionary::SetConnection(TConnection* connection)
{
    connection_ = connection;
    // A null connection still gets a helper (the generic one, from the empty provider name), so
    // Helper works but the calls that use the connection throw.
    helper_ = NewDBHelperFor(connection ? connection->ProviderName() : std::string());
}

const TDBHelper& TDBDictionary::Helper() const
{
    if (!helper_)
        throw Exception("TDBDictionary: no connection set");
    return *helper_;
}

TConnection& TDBDictionary::RequireConnection() const
{
    if (!connection_)
        throw Exception("TDBDictionary: no connection set");
    return *connection_;
}

void TDBDictionary::CompleteTableInfo(const std::string& schema, const std::string& table, TTableInfo& info)
{
    (void)schema;
    (void)table;
    (void)info;
}

std::string TDBDictionary::GetConnectionDesc() const { return ConnectionLogonName(RequireConnection()); }

std::vector<std::string> TDBDictionary::GetUniqueColumns(const std::string& schema, const std::string& table)
{
    TTableInfo info(schema, table);
    GetIndexes(schema, table, info);
    std::vector<std::string> columns;
    for (const auto& [index, kind] : info.IndexKinds) {
        const std::string indexColumns = info.IndexColumns.Value(index);
        // Kinds are compared exactly; an index on "a,b" is skipped, and a unique index on "id"
        // adds "id".
        if (kind == "UNIQUE" && !indexColumns.empty() && indexColumns.find(',') == std::string::npos)
            columns.push_back(indexColumns);
    }
    return columns;
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const
{
    return "drop table " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const
{
    return Helper().GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) const
{
    return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const
{
    return "select count(1) from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetEmptySelectSql(const std::string& schema, const std::string& table) const
{
    return GetSelectAllSql(schema, table) + " where 1=0";
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table)
{
    const std::string sql = GetEmptySelectSql(schema, table);
    TLog::Global().Info("TDBDictionary.GetFieldNames: " + sql);
    std::vector<std::string> names;
    try {
        // Only Exception is caught; the names come from the result's columns, not from the
        // catalogue.
        const TResult result = RequireConnection().Execute(sql);
        for (int i = 0; i < result.FieldCount(); ++i)
            names.push_back(result.FieldName(i));
    } catch (const Exception& e) {
        // Callers treat an unreadable table as one without columns.
        TLog::Global().Error("TDBDictionary.GetFieldNames: " + e.message());
    }
    return names;
}

bool TDBDictionary::SupportsSchemas() const
{
    // With no connection the provider is empty, so schemas count as supported.
    const std::string provider = LowerAscii(connection_ ? connection_->ProviderName() : std::string());
    return provider != "access" && provider != "sqlite" && provider != "dbf";
}

std::string TDBDictionary::GetDatabaseName() const { return RequireConnection().EffectiveDatabase(); }

} // namespace tarnwick
