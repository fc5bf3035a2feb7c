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

// Column name to index: the exact name first; a name that no column has
// exactly falls back to the first column equal to it without regard to case.
// Names are hashed both ways, so gathering and finding columns stay linear in
// the number of names.
class TJsonColumnIndex {
public:
    // Rebuilding also tells the row values that use this index to forget what they learned.
    void Build(const std::vector<std::string>& names);
    void Clear();
    // Appends a column (the name must not be there exactly yet); returns its index.
    int Add(const std::string& name);
    const std::vector<std::string>& Names() const { return Names_; }
    int Size() const { return static_cast<int>(Names_.size()); }
    unsigned Generation() const { return Generation_; }
    // -1 when no column fits; `exact` tells how it was found.
    int Find(std::string_view name, bool& exact) const;
    int FindExact(std::string_view name) const;
    // The next column equal to this one without regard to case; -1 after the last.
    int NextFolded(int column) const { return FoldNext[static_cast<std::size_t>(column)]; }
    // The column that takes a further member of the same exact name in one
    // record (name "a" gives "a_001", "a_001" gives "a_002"); -1 when there is none.
    int Twin(int column) const;

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    struct TFoldChain {
        int First;
        int Last;
    };
    std::vector<std::string> Names_;
    std::unordered_map<std::string, int, THash, std::equal_to<>> Exact;
    std::unordered_map<std::string, TFoldChain, THash, std::equal_to<>> Folded;
    std::vector<int> FoldNext;
    mutable std::string FoldBuffer;
    unsigned Generation_ = 0;
};

// The name of the column that takes a further member of this name in one record.
std::string TwinColumnName(const std::string& name);

// Gathers column names from records, spreading objects `depth` levels deep.
// Arrays of objects contribute the names met in their first ten elements,
// merged without regard to case in order of first appearance. Every member of
// a gathered record has a column of its own: two members of one record never
// share one (a second "a.b", or "name" beside "Name", gets a column of its own).
// More columns or longer names than TJsonLimits allows are refused.
class TJsonColumnCollector {
public:
    // The column name of a record that is not an object (the data item's name).
    std::string ItemName;
    // The input, named in the message that refuses too many or too long names.
    std::string Source;
    // Paths of arrays of objects met on the way: the choices for RecordOn.
    std::vector<std::string> RecordOnChoices;

    // Starts afresh with the columns of a value (one record, or an array of records).
    const std::vector<std::string>& Collect(TJsonValue value, int depth);
    // Adds the columns one more record needs.
    const std::vector<std::string>& Merge(TJsonValue record, int depth);
    const std::vector<std::string>& Names() const { return Columns.Names(); }

private:
    // The names of one value's members in document order, repeats kept.
    void Keys(const std::string& prefix, TJsonValue value, int depth, std::vector<std::string>& keys);
    // Refuses a name longer than TJsonLimits allows before it is built.
    void CheckNameLength(std::string_view prefix, std::string_view name) const;
    // Gives each of one record's names a column: exact names first, then the
    // rest by case, adding the columns that are missing.
    void MergeKeys(TJsonColumnIndex& columns, const std::vector<std::string>& keys) const;
    int AddColumn(TJsonColumnIndex& columns, const std::string& name) const;

    TJsonColumnIndex Columns;
};

// The texts of one record (or sub-row), one slot per column. Members are
// placed as the collector placed them: a member of an exact column name takes
// that column (a repeat of the name takes its twin); the others then take the
// first free column equal to their name without regard to case.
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
    // Store for a member whose name is Key's first `prefixLength` bytes, a
    // "." when they are not empty, and `name`. A member found where the last
    // record had it goes to its column without the name being built.
    void StoreMember(const TJsonColumnIndex& columns, std::size_t prefixLength, std::string_view name,
                     TJsonValue value);
    static void SetText(std::string& text, TJsonValue value);
    void SpreadInto(const TJsonColumnIndex& columns, const std::string& itemName, TJsonValue value, int depth,
                    bool topLevel);
    void PlaceFolded(const TJsonColumnIndex& columns);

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
    // Values whose name no column has exactly: placed after the exact ones.
    struct TFoldedValue {
        std::string Name;
        std::string Text;
    };
    std::vector<TFoldedValue> FoldedValues;
    std::size_t SeenAt = 0;
    const TJsonColumnIndex* SeenColumns = nullptr;
    unsigned SeenGeneration = 0;
};

// The text of a value as a column shows it: plain values as written (strings
// with escapes resolved), objects and arrays as compact JSON.
void AppendValueText(TJsonValue value, std::string& out);

} // namespace tarnwick
