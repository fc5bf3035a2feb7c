#pragma once
// How JSON records become columns: gathering the column names of records
// (nested objects spread to a depth, joined by "."), and laying out one
// record's values by column.
#include "jsonsource/JsonDocument.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// Gathers column names from a value, spreading objects `depth` levels deep.
// Arrays of objects contribute the names met in their first ten elements,
// merged without regard to case in order of first appearance.
class TJsonColumnCollector {
public:
    // The column name of a record that is not an object (the data item's name).
    std::string ItemName;
    // Paths of arrays of objects met on the way: the choices for RecordOn.
    std::vector<std::string> RecordOnChoices;

    std::vector<std::string> Collect(TJsonValue value, int depth);
    // Adds the names of one more record that are not there yet (compared without regard to case).
    void MergeInto(std::vector<std::string>& names, TJsonValue record, int depth);

private:
    void Collect(const std::string& prefix, TJsonValue value, int depth, std::vector<std::string>& names);
    void MergeInto(std::vector<std::string>& names, const std::string& prefix, TJsonValue record, int depth);
};

// Column name to index: the exact name first; a name that no column has
// exactly falls back to the first column equal to it without regard to case.
class TJsonColumnIndex {
public:
    // Rebuilding also tells the row values that use this index to forget what they learned.
    void Build(const std::vector<std::string>& names);
    unsigned Generation() const { return Generation_; }
    // -1 when no column fits; `exact` tells how it was found.
    int Find(std::string_view name, bool& exact) const;

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, int, THash, std::equal_to<>> Exact;
    std::unordered_map<std::string, int, THash, std::equal_to<>> Folded;
    mutable std::string FoldBuffer;
    unsigned Generation_ = 0;
};

// The texts of one record (or sub-row), one slot per column. A value stored
// under a column's exact name wins over one that reached it by case folding.
class TJsonRowValues {
public:
    void Reset(std::size_t columns);
    bool Has(int column) const { return State[static_cast<std::size_t>(column)] != Absent; }
    // Names of values of the last Spread that no column takes.
    const std::vector<std::string>& Unplaced() const { return UnplacedNames; }
    const std::string& Text(int column) const { return Texts[static_cast<std::size_t>(column)]; }

    // Spreads a value into the slots: objects member by member to `depth`
    // levels; below the top level an array of objects gives its first element.
    void Spread(const TJsonColumnIndex& columns, const std::string& itemName, const std::string& prefix,
                TJsonValue value, int depth, bool topLevel);

private:
    enum : unsigned char { Absent, Folded, Exact };
    void Store(const TJsonColumnIndex& columns, std::string_view name, TJsonValue value);
    void SpreadInto(const TJsonColumnIndex& columns, const std::string& itemName, TJsonValue value, int depth,
                    bool topLevel);

    // The column of the n-th value stored for the last record: records of one
    // shape (the usual case) find their columns by a name compare, not a hash.
    struct TSeen {
        std::string Name;
        int Column;
        bool Exact;
    };
    int FindColumn(const TJsonColumnIndex& columns, std::string_view name, bool& exact);

    std::vector<std::string> Texts;
    std::vector<unsigned char> State;
    std::string Key;  // the name being built, reused between values
    std::vector<TSeen> Seen;
    std::vector<std::string> UnplacedNames;
    std::size_t SeenAt = 0;
    const TJsonColumnIndex* SeenColumns = nullptr;
    unsigned SeenGeneration = 0;
};

// The text of a value as a column shows it: plain values as written (strings
// with escapes resolved), objects and arrays as compact JSON.
void AppendValueText(TJsonValue value, std::string& out);

} // namespace tarnwick
