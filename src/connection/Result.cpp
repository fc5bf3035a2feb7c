/*
 * Wraps one libpq result and frees it with PQclear when destroyed or replaced; a move hands the
 * pointer over and leaves the source empty. An empty result reads as zero rows and fields, so the
 * column check then rejects every index. Named lookups compare without case and map to column
 * indexes, and FieldTypeFromPgOid turns a column's type oid into the access layer's field type.
 */
#include "connection/Result.h"

#include "platform/Exception.h"

#include <libpq-fe.h>
#include <strings.h>

#include <cstdlib>
#include <utility>

namespace tarnwick {

TResult::TResult(TResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}

TResult& TResult::operator=(TResult&& other) noexcept
{
    // Without this test, self-assignment would clear the result and then keep the freed pointer.
    if (this != &other) {
        // PQclear does nothing on a null pointer, so an empty target needs no test.
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

TResult::~TResult() { PQclear(result_); }

int TResult::RowCount() const { return result_ ? PQntuples(result_) : 0; }

int TResult::FieldCount() const { return result_ ? PQnfields(result_) : 0; }

void TResult::CheckColumn(int column) const
{
    // Every column accessor checks here first, so a bad index fails with this message before
    // reaching libpq.
    if (column < 0 || column >= FieldCount())
        throw Exception("Field index out of range: " + std::to_string(column));
}

std::string TResult::FieldName(int column) const
{
    CheckColumn(column);
    return PQfname(result_, column);
}

int TResult::FieldIndex(std::string_view name) const
{
    // PQfnumber folds unquoted names itself, but treats quotes specially; a plain
    // comparison is what callers mean by a column's name.
    const std::string wanted(name);
    // Linear search; with duplicate column names the first one wins.
    for (int i = 0; i < FieldCount(); ++i) {
        if (strcasecmp(PQfname(result_, i), wanted.c_str()) == 0)
            return i;
    }
    return -1;
}

int TResult::RequireField(std::string_view name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw Exception("Field '" + std::string(name) + "' not found");
    return index;
}

std::string TResult::Value(int row, int column) const
{
    CheckColumn(column);
    if (row < 0 || row >= RowCount())
        throw Exception("Row index out of range: " + std::to_string(row));
    // The length from PQgetlength keeps the whole value; a NULL gives libpq's empty string.
    return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

bool TResult::IsNull(int row, int column) const
{
    CheckColumn(column);
    return PQgetisnull(result_, row, column) != 0;
}

unsigned TResult::FieldTypeOid(int column) const
{
    CheckColumn(column);
    return PQftype(result_, column);
}

unsigned TResult::FieldTableOid(int column) const
{
    CheckColumn(column);
    const Oid table = PQftable(result_, column);
    return table == InvalidOid ? 0 : table;
}

int TResult::FieldTableColumn(int column) const
{
    CheckColumn(column);
    return PQftablecol(result_, column);
}

TFieldType TResult::FieldType(int column) const { return FieldTypeFromPgOid(FieldTypeOid(column)); }

long long TResult::RowsAffected() const
{
    if (!result_)
        return 0;
    const char* tuples = PQcmdTuples(result_);
    // PQcmdTuples gives empty text for commands without a count; "UPDATE 3" gives "3", read as 3.
    return tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
}

bool TResult::IsCopyIn() const { return result_ && PQresultStatus(result_) == PGRES_COPY_IN; }

TFieldType FieldTypeFromPgOid(unsigned oid)
{
    // Oids of the built-in types (pg_type.dat); they never change between releases.
    switch (oid) {
    case 16: return ftBoolean;            // bool
    case 17: return ftBlob;               // bytea
    case 20: return ftLargeint;           // int8
    case 21: return ftSmallint;           // int2
    case 23: return ftInteger;            // int4
    case 26: return ftInteger;            // oid
    case 25: return ftMemo;               // text
    case 114: case 3802: return ftMemo;   // json, jsonb
    case 142: return ftMemo;              // xml
    case 700: case 701: return ftFloat;   // float4, float8
    case 790: return ftCurrency;          // money
    case 1700: return ftBCD;              // numeric
    case 1082: return ftDate;             // date
    case 1083: case 1266: return ftTime;  // time, timetz
    case 1114: return ftDateTime;         // timestamp
    case 1184: return ftTimeStampOffset;  // timestamptz
    default: return ftString;             // char, varchar, name, uuid, interval, ...
    }
}

} // namespace tarnwick
