#pragma once
// The full definition of a table as needed to create one: columns with their
// database type texts, flags, defaults and indexes. Flags are kept as the texts
// "-1" (true) and "0" (false); any text that is not a boolean reads as false.
#include "dbschema/NameValueList.h"

#include <string>
#include <vector>

namespace tarnwick {

class TTableInfo {
public:
    TTableInfo() = default;
    TTableInfo(std::string schema, std::string tableName)
        : Schema(std::move(schema)), TableName(std::move(tableName)) {}

    std::string Schema;
    std::string TableName;
    std::vector<std::string> Columns;
    TNameValueList ColumnTypes;
    TNameValueList NotNullFlags;
    TNameValueList PrimaryKeyFlags;
    TNameValueList AutoIncFlags;
    TNameValueList DefaultValues;
    // Index name -> its column names joined by ",".
    TNameValueList IndexColumns;
    // Index name -> "UNIQUE" or "NON_UNIQUE". The catalogue also puts "No" under
    // each column name; readers look only for "UNIQUE".
    TNameValueList IndexKinds;

    static std::string FlagText(bool flag) { return flag ? "-1" : "0"; }
    static bool FlagValue(const std::string& text);

    bool IsNotNull(const std::string& column) const { return FlagValue(NotNullFlags.Value(column)); }
    bool IsPrimaryKey(const std::string& column) const { return FlagValue(PrimaryKeyFlags.Value(column)); }
    bool IsAutoInc(const std::string& column) const { return FlagValue(AutoIncFlags.Value(column)); }
    // Appends a column to the index's column list.
    void AddIndexColumn(const std::string& index, const std::string& column);
};

// One column of a TTableInfo while its CREATE text is built.
struct TFieldInfo {
    std::string FieldName;
    std::string FieldType;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoInc = false;
    std::string DefaultValue;   // trimmed
};

} // namespace tarnwick
