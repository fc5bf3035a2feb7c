#pragma once
// Where the SQL window's edits of a result go: the one table every column was
// read from, found by its primary key. A result that is not the plain columns
// of one table with a primary key (a join, an expression, a view, a table
// without key, a result without all key columns) stays read-only, and the
// reason says why.
//
// Changes are applied as single statements with every value a parameter:
// identifiers are quoted, values never reach the text.
#include "connection/Connection.h"
#include "sqlconsole/core/SqlRowFetcher.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class TSqlEditTarget {
public:
    // A value of a row: nullopt is NULL.
    using TValue = std::optional<std::string>;
    using TRow = std::vector<TValue>;

    // Reads the catalogue for the result's columns, and the plan of the
    // statement: a table read twice (a self-join) or beside another table is
    // not one table, even when every column comes from it.
    static TSqlEditTarget Find(TConnection& connection, const std::vector<TSqlColumn>& columns,
                               const std::string& statement);

    bool Editable() const { return ReadOnlyReason.empty(); }
    // Why the result cannot be edited; empty when it can.
    std::string ReadOnlyReason;
    std::string QualifiedTable;             // "schema"."table", quoted
    std::vector<std::string> TableColumns;  // the table's name of each result column
    std::vector<int> KeyColumns;            // result columns of the primary key

    // Each returns the rows affected. `old` is the row as read (its key finds
    // it); `changed` lists the result columns whose value in `row` is new.
    // An UPDATE or DELETE that finds no row fails: the row was changed or
    // deleted meanwhile.
    long long Update(TConnection& connection, const TRow& old, const TRow& row, const std::vector<int>& changed) const;
    long long Insert(TConnection& connection, const TRow& row, const std::vector<int>& given) const;
    long long Delete(TConnection& connection, const TRow& old) const;

private:
    std::string KeyCondition(std::size_t firstParam) const;
};

} // namespace tarnwick
