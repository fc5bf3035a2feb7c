/*
 * Decides whether a query result can be written back to one table and, when it can, turns row
 * edits into parameterized UPDATE, INSERT and DELETE statements. Find runs its checks in order:
 * the columns' origins, then the statement's plan, then the catalogue. It fills QualifiedTable,
 * TableColumns and KeyColumns, or sets ReadOnlyReason at the first check that fails. Update,
 * Insert and Delete refuse to run while ReadOnlyReason is set, name columns through TableColumns,
 * and find rows through KeyCondition, whose key values are bound after any new values in
 * KeyColumns order.
 */
#include "sqlconsole/core/SqlEditTarget.h"

#include "connection/Query.h"
#include "connection/SqlLexer.h"
#include "platform/Exception.h"

#include <algorithm>
#include <set>

namespace tarnwick {
namespace {

void SetValue(TQuery& query, std::size_t index, const TSqlEditTarget::TValue& value)
{
    // A disengaged optional binds SQL NULL, not an empty string.
    if (value)
        query.SetParam(index, *value);
    else
        query.SetParamNull(index);
}

long long RunChange(TQuery& query, bool mustFind)
{
    const long long rows = query.ExecSQL();
    // Only Update and Delete pass mustFind, and for them zero rows means the key taken from the
    // old row matched nothing.
    if (mustFind && rows == 0)
        throw Exception("The record was not found: it was changed or deleted since it was read.");
    return rows;
}

// The statement's plan scans exactly one relation once. Without ANALYZE the
// statement is only planned, never run.
bool ReadsOneRelation(TConnection& connection, const std::string& statement)
{
    std::string plan;
    try {
        // Any error from EXPLAIN, such as a statement it cannot plan, makes the result read-only
        // instead of reaching the caller.
        plan = connection.Execute("explain (format json) " + statement).Value(0, 0);
    } catch (const std::exception&) {
        return false;
    }
    // Each "Relation Name" key in the JSON plan is one scan node over a relation. A self-join
    // gives two and a statement without a table gives none, so both are refused.
    std::size_t scans = 0;
    for (std::size_t at = plan.find("\"Relation Name\""); at != std::string::npos;
         at = plan.find("\"Relation Name\"", at + 1))
        ++scans;
    return scans == 1;
}

} // namespace

TSqlEditTarget TSqlEditTarget::Find(TConnection& connection, const std::vector<TSqlColumn>& columns,
                                    const std::string& statement)
{
    TSqlEditTarget target;
    // An empty column list leaves table at 0, which fails the check. Every column must share one
    // table oid and have a positive attnum, which excludes expressions (oid 0) and system columns.
    const unsigned table = columns.empty() ? 0 : columns.front().TableOid;
    const bool oneTable = table != 0 && std::all_of(columns.begin(), columns.end(), [&](const TSqlColumn& c) {
        return c.TableOid == table && c.TableColumn > 0;
    });
    if (!oneTable) {
        target.ReadOnlyReason = "Read-only: the result is not the columns of one table.";
        return target;
    }
    if (!ReadsOneRelation(connection, statement)) {
        target.ReadOnlyReason = "Read-only: the result is not the columns of one table.";
        return target;
    }
    const std::string oid = std::to_string(table);
    TResult names = connection.Execute(
        "select n.nspname, c.relname, c.relkind from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
        "c.relnamespace where c.oid = " + oid);
    // relkind "r" is an ordinary table and "p" a partitioned one. Any other kind stays read-only,
    // as does an oid the catalogue no longer has.
    if (names.RowCount() != 1 || (names.Value(0, 2) != "r" && names.Value(0, 2) != "p")) {
        target.ReadOnlyReason = "Read-only: the result is not the columns of one table.";
        return target;
    }
    target.QualifiedTable = QuoteIdentifier(names.Value(0, 0)) + "." + QuoteIdentifier(names.Value(0, 1));
    // The left join gives one row per live column. With no primary key there is no index row, and
    // coalesce turns the NULL into false.
    TResult attributes = connection.Execute(
        "select a.attnum, a.attname, coalesce(a.attnum = any(i.indkey), false) from pg_catalog.pg_attribute a "
        "left join pg_catalog.pg_index i on i.indrelid = a.attrelid and i.indisprimary "
        "where a.attrelid = " + oid + " and a.attnum > 0 and not a.attisdropped");
    std::set<int> keyAttributes;
    std::vector<std::pair<int, std::string>> attributeNames;
    for (int r = 0; r < attributes.RowCount(); ++r) {
        const int number = std::stoi(attributes.Value(r, 0));
        attributeNames.emplace_back(number, attributes.Value(r, 1));
        if (attributes.Value(r, 2) == "t")
            keyAttributes.insert(number);
    }
    if (keyAttributes.empty()) {
        target.ReadOnlyReason = "Read-only: the table " + target.QualifiedTable + " has no primary key.";
        return target;
    }
    std::set<int> keysShown;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::string name;
        for (const auto& [number, attribute] : attributeNames)
            if (number == columns[c].TableColumn)
                name = attribute;
        target.TableColumns.push_back(name);
        // A key column shown twice enters KeyColumns only at its first position, so each key value
        // is bound once. For key (id) and result id, name, id, TableColumns is id, name, id and
        // KeyColumns is {0}.
        if (keyAttributes.count(columns[c].TableColumn) != 0 && keysShown.insert(columns[c].TableColumn).second)
            target.KeyColumns.push_back(static_cast<int>(c));
    }
    // For key (a, b) with only a shown, keysShown holds 1 of 2, so the result is read-only.
    // KeyColumns is cleared so no partial key remains.
    if (keysShown.size() != keyAttributes.size()) {
        target.ReadOnlyReason = "Read-only: the result does not hold every column of the primary key of "
                                + target.QualifiedTable + ".";
        target.KeyColumns.clear();
    }
    return target;
}

std::string TSqlEditTarget::KeyCondition(std::size_t firstParam) const
{
    std::string where;
    // For KeyColumns naming id and ver with firstParam 0, this yields "id" = :k0 and "ver" = :k1.
    for (std::size_t k = 0; k < KeyColumns.size(); ++k)
        where += (k ? " and " : "") + QuoteIdentifier(TableColumns[static_cast<std::size_t>(KeyColumns[k])]) + " = :k"
                 + std::to_string(firstParam + k);
    return where;
}

long long TSqlEditTarget::Update(TConnection& connection, const TRow& old, const TRow& row,
                                 const std::vector<int>& changed) const
{
    if (!Editable())
        throw Exception(ReadOnlyReason);
    // With nothing changed, no statement is sent and the not-found check does not apply.
    if (changed.empty())
        return 0;
    std::string sql = "update " + QualifiedTable + " set ";
    for (std::size_t i = 0; i < changed.size(); ++i)
        sql += (i ? ", " : "") + QuoteIdentifier(TableColumns[static_cast<std::size_t>(changed[i])]) + " = :v"
               + std::to_string(i);
    sql += " where " + KeyCondition(0);
    TQuery query(connection, sql);
    std::size_t param = 0;
    for (int column : changed)
        SetValue(query, param++, row[static_cast<std::size_t>(column)]);
    // Key values come from old, not row, so an edit of a key column still finds the stored row.
    for (int column : KeyColumns)
        SetValue(query, param++, old[static_cast<std::size_t>(column)]);
    return RunChange(query, true);
}

long long TSqlEditTarget::Insert(TConnection& connection, const TRow& row, const std::vector<int>& given) const
{
    if (!Editable())
        throw Exception(ReadOnlyReason);
    std::string sql = "insert into " + QualifiedTable;
    // With no given columns, every column takes its default.
    if (given.empty()) {
        sql += " default values";
    } else {
        std::string names;
        std::string values;
        for (std::size_t i = 0; i < given.size(); ++i) {
            names += (i ? ", " : "") + QuoteIdentifier(TableColumns[static_cast<std::size_t>(given[i])]);
            values += (i ? ", :v" : ":v") + std::to_string(i);
        }
        sql += " (" + names + ") values (" + values + ")";
    }
    TQuery query(connection, sql);
    std::size_t param = 0;
    for (int column : given)
        SetValue(query, param++, row[static_cast<std::size_t>(column)]);
    return RunChange(query, false);
}

long long TSqlEditTarget::Delete(TConnection& connection, const TRow& old) const
{
    if (!Editable())
        throw Exception(ReadOnlyReason);
    TQuery query(connection, "delete from " + QualifiedTable + " where " + KeyCondition(0));
    std::size_t param = 0;
    for (int column : KeyColumns)
        SetValue(query, param++, old[static_cast<std::size_t>(column)]);
    return RunChange(query, true);
}

} // namespace tarnwick
