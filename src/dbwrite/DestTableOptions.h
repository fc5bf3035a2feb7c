#pragma once
// The two parts of a table destination's session keys: the schema
// ("DestSchema") and the table with its load type, update key and SQL script
// file ("DestTable", "LoadType", "UpdateKey", "SaveToSqlFile", "SqlToSqlEncoding").
#include "session/DataConvertModel.h"

#include <string>

namespace tarnwick {

class TDestSchemaOptions : public TDataConvertModel {
public:
    std::string Schema;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // "DestSchema", or "Schema" when that is empty; an absent key keeps the current schema.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

// The load types in the order of their stored numbers 0 to 3.
inline constexpr const char* kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};
// The stored number of a load type (any case); -1 for any other text.
int LoadTypeNumber(const std::string& loadType);
// The load type a run uses: an unset one appends, so no table is emptied unasked.
std::string EffectiveLoadType(const std::string& loadType);

class TDestTableOptions : public TDataConvertModel {
public:
    std::string Schema;            // a copy of the schema options' value
    std::string TableName;
    std::string LoadType;          // empty in a new object; saved as Replace then, run as Append
    std::string UpdateKey;
    std::string SqlFile;           // empty: write to the database
    std::string SqlFileEncoding;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

} // namespace tarnwick
