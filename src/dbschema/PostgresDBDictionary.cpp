/*
 * Reads the PostgreSQL catalogue for the schema tools: schema, database, table and view names,
 * column types, and a table's columns and indexes as a TTableInfo. Every query runs on
 * RequireConnection(). The per-table queries go through RunForTable, which binds the :schema and
 * :table parameters. The column query kColumnsSql feeds both GetDBFieldTypes and GetTableInfo, and
 * ReadIndexRows feeds both GetIndexes and GetTableInfo, so a change to either one reaches two
 * callers.
 */
#include "dbschema/PostgresDBDictionary.h"

#include "connection/Query.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace tarnwick {
namespace {

// Returns the first column of every row in row order; a result with no rows gives an empty vector.
std::vector<std::string> FirstColumn(const TResult& result)
{
    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(result.RowCount()));
    for (int row = 0; row < result.RowCount(); ++row)
        values.push_back(result.Value(row, 0));
    return values;
}

// Binds the two names as parameters instead of pasting them into the text, so the caller's sql
// must use :schema and :table.
TResult RunForTable(TConnection& connection, const std::string& sql, const std::string& schema,
                    const std::string& table)
{
    TQuery query(connection, sql);
    query.SetParam("schema", schema);
    query.SetParam("table", table);
    return query.Execute();
}

// Ordered by ORDINAL_POSITION so the rows, and the Columns list that GetTableInfo fills from them,
// follow the table's declared column order.
const char* const kColumnsSql =
    "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, "
    "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema and TABLE_NAME =:table "
    "ORDER BY ORDINAL_POSITION";

std::string ColumnTypeText(const TResult& rows, int row)
{
    return PostgresColumnTypeText(rows.Value(row, "DATA_TYPE"), rows.Value(row, "CHARACTER_MAXIMUM_LENGTH"),
                                  rows.Value(row, "NUMERIC_PRECISION"), rows.Value(row, "NUMERIC_SCALE"));
}

} // namespace

// Lower-cases the type and appends the declared size only for the listed numeric and character
// types. ("NUMERIC", "", "10", "2") gives numeric(10,2), while ("integer", "", "32", "0") gives
// integer, because precision is only read for decimal and numeric.
std::string PostgresColumnTypeText(const std::string& dataType, const std::string& maxLength,
                                   const std::string& precision, const std::string& scale)
{
    const std::string type = LowerAscii(dataType);
    if (type == "decimal" || type == "numeric")
        return precision.empty() ? type : type + "(" + precision + "," + scale + ")";
    if (type == "char" || type == "varchar" || type == "character varying" || type == "character")
        return maxLength.empty() ? type : type + "(" + maxLength + ")";
    return type;
}

// For example orders comes back as it is, while Orders goes through the helper's QuoteName.
std::string TPostgresDBDictionary::NormalizeCatalogName(const std::string& name) const
{
    return LowerAscii(name) == name ? name : Helper().QuoteName(name);
}

std::vector<std::string> TPostgresDBDictionary::GetSchemas()
{
    // There is no ORDER BY and no filter, so system schemas are listed too, in the order the
    // server returns them.
    return FirstColumn(RequireConnection().Execute("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"));
}

std::string TPostgresDBDictionary::GetDefaultSchema()
{
    // The fallback also stands when the query returns no row, a NULL or only blanks; a usable
    // value is returned trimmed.
    std::string schema = "public";
    try {
        const TResult result = RequireConnection().Execute("select current_schema()");
        if (result.RowCount() > 0 && !result.IsNull(0, 0) && !TrimText(result.Value(0, 0)).empty())
            schema = TrimText(result.Value(0, 0));
    } catch (const Exception& e) {
        TLog::Global().Debug("TPostgresDBDictionary.GetDefaultSchema: " + e.message());
    }
    return schema;
}

// Lists the relations of one TABLE_TYPE in the given schema of the connected database only, sorted
// by name; tableType must match how information_schema.tables spells it.
std::vector<std::string> TPostgresDBDictionary::GetRelations(const std::string& schema, const char* tableType)
{
    TQuery query(RequireConnection(),
                 "select TABLE_NAME from INFORMATION_SCHEMA.TABLES where TABLE_CATALOG = current_database() "
                 "and TABLE_SCHEMA = :schema and TABLE_TYPE = :type order by TABLE_NAME");
    query.SetParam("schema", schema);
    query.SetParam("type", tableType);
    return FirstColumn(query.Execute());
}

std::vector<std::string> TPostgresDBDictionary::GetTables(const std::string& schema)
{
    return GetRelations(schema, "BASE TABLE");
}

std::vector<std::string> TPostgresDBDictionary::GetViews(const std::string& schema)
{
    return GetRelations(schema, "VIEW");
}

// Maps each column name to its type text from PostgresColumnTypeText; a table that does not exist
// gives an empty list rather than an error.
TNameValueList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table)
{
    TLog::Global().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    const TResult rows = RunForTable(RequireConnection(), kColumnsSql, schema, table);
    TNameValueList types;
    for (int row = 0; row < rows.RowCount(); ++row)
        types.SetValue(rows.Value(row, "COLUMN_NAME"), ColumnTypeText(rows, row));
    return types;
}

std::vector<TPostgresDBDictionary::IndexRow> TPostgresDBDictionary::ReadIndexRows(const std::string& schema,
                                                                                  const std::string& table)
{
    // Columns in their order inside the index, so a two-column key reads "a,b" as declared.
    const TResult rows = RunForTable(
        RequireConnection(),
        "select i.relname as index_name, a.attname as column_name, ix.indisunique, ix.indisprimary "
        "from pg_class t, pg_class i, pg_index ix, pg_attribute a, pg_namespace n "
        "where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = t.oid "
        "and a.attnum = ANY(ix.indkey) and n.oid = t.relnamespace and t.relkind in ('r', 'p') "
        "and t.relname = :table and n.nspname = :schema "
        "order by i.relname, array_position(ix.indkey::int2[], a.attnum)",
        schema, table);
    // PostgreSQL returns booleans as the text t or f, so only t reads true.
    std::vector<IndexRow> indexRows;
    for (int row = 0; row < rows.RowCount(); ++row)
        indexRows.push_back({rows.Value(row, "index_name"), rows.Value(row, "column_name"),
                             rows.Value(row, "indisunique") == "t", rows.Value(row, "indisprimary") == "t"});
    return indexRows;
}

void TPostgresDBDictionary::GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info)
{
    // Rows come grouped by index and in key order, so AddIndexColumn builds each index's column
    // list in declared order; the kind is set again with the same value for each row of an index.
    for (const IndexRow& row : ReadIndexRows(schema, table)) {
        info.IndexKinds.SetValue(row.index, row.unique ? "UNIQUE" : "NON_UNIQUE");
        info.AddIndexColumn(row.index, row.column);
    }
}

// Fills a new TTableInfo in two passes. The first pass takes the columns, with their type, NOT
// NULL flag, default and an IndexKinds entry of No under the column's own name. The second pass
// takes the indexes.
std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema, const std::string& table)
{
    TLog::Global().Info("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = std::make_unique<TTableInfo>(schema, table);
    const TResult columns = RunForTable(RequireConnection(), kColumnsSql, schema, table);
    for (int row = 0; row < columns.RowCount(); ++row) {
        const std::string name = columns.Value(row, "COLUMN_NAME");
        info->Columns.push_back(name);
        info->ColumnTypes.SetValue(name, ColumnTypeText(columns, row));
        // IS_NULLABLE holds YES or NO, and only NO sets the NOT NULL flag.
        info->NotNullFlags.SetValue(name, TTableInfo::FlagText(columns.Value(row, "IS_NULLABLE") == "NO"));
        info->IndexKinds.SetValue(name, "No");
        info->DefaultValues.SetValue(name, columns.Value(row, "COLUMN_DEFAULT"));
    }
    // Unlike GetIndexes, a primary-key index only flags its columns in PrimaryKeyFlags and is not
    // added to the index lists.
    for (const IndexRow& row : ReadIndexRows(schema, table)) {
        if (row.primary) {
            info->PrimaryKeyFlags.SetValue(row.column, TTableInfo::FlagText(true));
            continue;
        }
        info->AddIndexColumn(row.index, row.column);
        info->IndexKinds.SetValue(row.index, row.unique ? "UNIQUE" : "NON_UNIQUE");
    }
    return info;
}

// Template databases are left out; the rest come sorted by name.
std::vector<std::string> TPostgresDBDictionary::GetDatabases()
{
    return FirstColumn(RequireConnection().Execute(
        "SELECT datname FROM pg_database WHERE datistemplate = false order by datname"));
}

} // namespace tarnwick
