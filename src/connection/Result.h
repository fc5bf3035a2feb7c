#pragma once
// The rows or the command status of one executed statement. Owns libpq's
// result; move-only. Values are UTF-8 text exactly as the server sent them.
#include "platform/FieldType.h"

#include <string>
#include <string_view>

struct pg_result;

namespace tarnwick {

class TResult {
public:
    TResult() = default;
    explicit TResult(pg_result* result) : result_(result) {}
    TResult(TResult&& other) noexcept;
    TResult& operator=(TResult&& other) noexcept;
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;
    ~TResult();

    int RowCount() const;
    int FieldCount() const;
    std::string FieldName(int column) const;
    // The column of that name, compared without regard to case; -1 when absent.
    int FieldIndex(std::string_view name) const;
    // Fails with "Field '<name>' not found" when the result has no such column.
    int RequireField(std::string_view name) const;

    // A SQL NULL reads as empty text; IsNull tells them apart.
    std::string Value(int row, int column) const;
    std::string Value(int row, std::string_view name) const { return Value(row, RequireField(name)); }
    bool IsNull(int row, int column) const;

    // The column's field type as the access layer reports it (from the type oid).
    TFieldType FieldType(int column) const;
    unsigned FieldTypeOid(int column) const;
    // The table a column was read from and its column number there (pg_attribute.attnum);
    // 0 for both when the column is not a plain table column.
    unsigned FieldTableOid(int column) const;
    int FieldTableColumn(int column) const;

    // Rows inserted, updated, deleted or copied; 0 for statements without a count.
    long long RowsAffected() const;
    // The statement was a COPY that now waits for the client's data.
    bool IsCopyIn() const;

private:
    void CheckColumn(int column) const;
    pg_result* result_ = nullptr;
};

// The field type for a PostgreSQL type oid (built-in types; others read as ftString).
TFieldType FieldTypeFromPgOid(unsigned oid);

} // namespace tarnwick
