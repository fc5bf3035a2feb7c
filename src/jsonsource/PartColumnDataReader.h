#pragma once
// Exposes a chosen list of the source's columns in a chosen order; an entry -1,
// or an index the source does not have, is a column without source (empty name and value).
#include "jsonsource/FilterDataReader.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TPartColumnDataReader : public TFilterDataReader {
public:
    // columnIndexes: one decimal 0-based source index per exposed column, or "-1".
    // Fails with "Invalid column index: " + entry for an entry that is not an integer.
    TPartColumnDataReader(TDataReader* source, const std::vector<std::string>& columnIndexes);

    int GetFieldCount() override;
    std::string GetFieldName(int index) override;
    std::string GetFieldValue(int index) override;
    std::string FilteredValue(int index) override;
    // A column without a source has no value: it is missing.
    TValueRef FilteredValueRef(int index) override;
    std::string ClassName() const override { return "TPartColumnDataReader"; }

private:
    // The source index of exposed column i, or -1.
    int SourceIndex(int index) const;

    std::vector<int> ColumnIndexes;
};

// Owns the one column selector of a run; Wrap replaces it.
class TPartColumnDataReaderAdapter {
public:
    TPartColumnDataReader* Wrap(TDataReader* source, const std::vector<std::string>& columnIndexes);

private:
    std::unique_ptr<TPartColumnDataReader> Reader;
};

} // namespace tarnwick
