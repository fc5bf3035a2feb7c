/*
 * Builds PostgreSQL-specific SQL for the TDBHelper interface. It covers identifier quoting that
 * keeps names which are already quoted, an upsert written as an UPDATE ... RETURNING inside WITH
 * followed by a conditional INSERT, the to_timestamp date function and a LIMIT row cap.
 */
#include "dbschema/PostgresDBHelper.h"

#include "connection/SqlLexer.h"
#include "platform/Exception.h"

#include <strings.h>

namespace tarnwick {

// Each inner quote must be followed by a second one that is not the closing quote. So "a""b"
// passes and "a"b" fails, and the bare pair "" fails the size check.
bool IsQuotedIdentifier(const std::string& text)
{
    if (text.size() < 3 || text.front() != '"' || text.back() != '"')
        return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        if (i + 2 >= text.size() || text[i + 1] != '"')
            return false;
        ++i;
    }
    return true;
}

std::string TPostgresDBHelper::QuoteName(const std::string& name) const
{
    return IsQuotedIdentifier(name) ? name : QuoteIdentifier(name);
}

std::string TPostgresDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                            const std::vector<std::string>& valueExprs,
                                            const std::vector<std::string>& fieldNames,
                                            const std::string& key) const
{
    // fieldNames.size() marks that no field matched; the key matches case-insensitively, and the
    // first field that equals it ignoring case is used.
    std::size_t keyIndex = fieldNames.size();
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        if (strcasecmp(fieldNames[i].c_str(), key.c_str()) == 0) {
            keyIndex = i;
            break;
        }
    }
    if (keyIndex == fieldNames.size() || valueExprs.size() != fieldNames.size())
        throw Exception("TPostgresDBHelper.GetUpsertSql: the update key \"" + key
                        + "\" is not one of the destination fields");
    const std::string qualified = GetQualifiedName(schema, table);
    std::string assignments;
    std::string values;
    // Every field except the key goes into SET, and every value expression, the key's included,
    // goes into the INSERT's SELECT list in field order.
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        if (i != keyIndex) {
            if (!assignments.empty())
                assignments += ",";
            assignments += QuoteFieldName(fieldNames[i]) + "=" + valueExprs[i];
        }
        if (i > 0)
            values += ",";
        values += valueExprs[i];
    }
    // The key as the field list spells it: quoted, "ID" and "id" are different columns.
    const std::string quotedKey = QuoteFieldName(fieldNames[keyIndex]);
    if (assignments.empty())   // only the key: an update that changes nothing still finds the row
        assignments = quotedKey + "=" + valueExprs[keyIndex];
    // When the UPDATE finds a row, upsert returns it and the INSERT selects nothing; otherwise the
    // INSERT adds the row. With fields id and name, values :1 and :2 and key ID, the text is WITH
    // upsert AS (UPDATE t SET name=:2 WHERE id=:1 RETURNING *), then INSERT INTO t (id,name)
    // SELECT :1,:2 WHERE NOT EXISTS (SELECT * FROM upsert).
    return "WITH upsert AS (UPDATE " + qualified + " SET " + assignments + " WHERE " + quotedKey + "="
           + valueExprs[keyIndex] + " RETURNING *)" + "\r\n" + "INSERT INTO " + qualified + " ("
           + QuoteNameList(fieldNames) + ") SELECT " + values + " WHERE NOT EXISTS (SELECT * FROM upsert)";
}

std::string TPostgresDBHelper::GetStringToDateFunction(TFieldType fieldType) const
{
    (void)fieldType;
    // Every field type gets the same function.
    return "to_timestamp";
}

std::string TPostgresDBHelper::AddRowLimit(const std::string& statement, int rows) const
{
    // Appends the limit after the whole statement, with rows written as given.
    return statement + " limit " + std::to_string(rows);
}

} // namespace tarnwick
