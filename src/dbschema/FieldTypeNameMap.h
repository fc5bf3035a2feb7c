#pragma once
// Proposes a database column type for a field type: the field type's abstract
// name (its name lower-cased without "ft") looked up in the table of the selected
// database. The user setting DefaultFieldType, when set, replaces the type of text
// ("string") fields.
#include "platform/FieldType.h"

#include <string>

namespace tarnwick {

class TFieldTypeNameMap {
public:
    // Takes the process-wide DefaultFieldType setting unless one is given.
    TFieldTypeNameMap();
    explicit TFieldTypeNameMap(std::string defaultFieldType);

    // A provider name ("PostgreSQL") or database type ("Postgres"); only the
    // PostgreSQL table is kept, any other name selects nothing.
    void SelectDatabase(const std::string& databaseType);
    const std::string& SelectedDatabase() const { return Selected_; }

    // The type text for a field type name ("ftInteger" or "integer"); empty with
    // no table selected; the "unknown" row for a name without a row.
    std::string MapType(const std::string& fieldTypeName) const;
    std::string MapType(TFieldType type) const { return MapType(FieldTypeName(type)); }

    // "ftDateTime" -> "datetime".
    static std::string AbstractTypeName(const std::string& fieldTypeName);

private:
    std::string DefaultFieldType_;
    std::string Selected_;
};

// Section "DBImport", key "DefaultFieldType"; empty when the file or key is missing.
std::string ReadDefaultFieldType(const std::string& iniFileName);
void WriteDefaultFieldType(const std::string& iniFileName, const std::string& fieldType);

// The process-wide setting: read once at program start (LoadDefaultFieldType),
// changed when the user confirms the options dialog (SetDefaultFieldType and a write).
// Locked: any thread may read it.
std::string DefaultFieldType();
void SetDefaultFieldType(std::string fieldType);
void LoadDefaultFieldType(const std::string& iniFileName);

} // namespace tarnwick
