#pragma once
// The PostgreSQL catalogue, read from information_schema and pg_catalog with the
// schema and table names bound as parameters (so any name, quotes included,
// reads right and none can change the statement).
#include "dbschema/DBDictionary.h"

namespace tarnwick {

class TPostgresDBDictionary : public TDBDictionary {
public:
    // Every index of the table, its primary key included, by index name.
    void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info) override;
    // As given when all lower case, else quoted.
    std::string NormalizeCatalogName(const std::string& name) const override;
    std::vector<std::string> GetSchemas() override;
    // current_schema(), or "public" when it cannot be read.
    std::string GetDefaultSchema() override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

    std::vector<std::string> GetDatabases();

private:
    std::vector<std::string> GetRelations(const std::string& schema, const char* tableType);
    struct IndexRow {
        std::string index;
        std::string column;
        bool unique;
        bool primary;
    };
    std::vector<IndexRow> ReadIndexRows(const std::string& schema, const std::string& table);
};

// The database type text of an information_schema.columns row: numeric with
// (precision,scale), character types with (length); a type without declared
// precision or length stays plain ("numeric", "character varying").
std::string PostgresColumnTypeText(const std::string& dataType, const std::string& maxLength,
                                   const std::string& precision, const std::string& scale);

} // namespace tarnwick
