#pragma once
// The catalogue: which schemas, tables and views exist, which columns a table
// has with which database types, and a table's full definition. Bound to one
// connection (not owned). Schema and table names are plain names as the
// catalogue lists them (not quoted); statements take them as bound parameters.
#include "connection/Connection.h"
#include "dbschema/DBHelper.h"
#include "dbschema/NameValueList.h"
#include "dbschema/TableInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDBDictionary {
public:
    virtual ~TDBDictionary() = default;

    // Stores the connection and creates the dialect helper for its provider.
    void SetConnection(TConnection* connection);
    TConnection* Connection() const { return connection_; }
    const TDBHelper& Helper() const;

    virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) = 0;
    virtual void CompleteTableInfo(const std::string& schema, const std::string& table, TTableInfo& info);
    virtual std::string NormalizeCatalogName(const std::string& name) const { return name; }
    // user@server:port:database, each part only when known, without a trailing ":".
    virtual std::string GetConnectionDesc() const;
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetDefaultSchema() = 0;
    virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
    virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
    // column -> database type text, in column order.
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) = 0;
    // The column of every unique index that has exactly one column.
    virtual std::vector<std::string> GetUniqueColumns(const std::string& schema, const std::string& table);
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table) const;

    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    std::string GetSelectAllSql(const std::string& schema, const std::string& table) const;
    std::string GetCountSql(const std::string& schema, const std::string& table) const;
    // The select-all statement with " where 1=0": the table's columns without rows.
    std::string GetEmptySelectSql(const std::string& schema, const std::string& table) const;
    // The result columns of the empty select; an error gives an empty list (logged).
    std::vector<std::string> GetFieldNames(const std::string& schema, const std::string& table);
    bool SupportsSchemas() const;
    std::string GetDatabaseName() const;

protected:
    TConnection& RequireConnection() const;

private:
    TConnection* connection_ = nullptr;
    std::unique_ptr<TDBHelper> helper_;
};

// The dialect helper for a provider or database type name ("PostgreSQL",
// "Postgres"): the PostgreSQL helper when the name contains "postgres", else
// the generic one.
std::unique_ptr<TDBHelper> NewDBHelperFor(const std::string& providerOrType);

} // namespace tarnwick
