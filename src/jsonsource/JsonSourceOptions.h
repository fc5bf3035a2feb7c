#pragma once
// The options of one JSON source item: the file (or URL) and how its records
// are found (DataItem, Sublevel, RecordOn); its reader is a TJsonReader.
#include "jsonsource/JsonReader.h"
#include "jsonsource/SourceOptions.h"

namespace tarnwick {

class TJsonSourceOptions : public TFileSourceOptions {
public:
    std::string DataItem;
    int Sublevel = 1;
    std::string RecordOn;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    std::string GetDescription() const override;

    void CreateDataReader() override;
    void ConfigDataReader() override;
    // Also proposes the table name from the path.
    void SetDataItem(const std::string& path);

    TJsonReader& JsonReader() { return static_cast<TJsonReader&>(Reader()); }
};

} // namespace tarnwick
