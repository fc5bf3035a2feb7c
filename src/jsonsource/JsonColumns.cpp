/*
 * Turns JSON records into columns in two phases that share a TJsonColumnIndex.
 * TJsonColumnCollector walks a record with Keys to list its member names in document order,
 * repeats kept, joined by "." down to a depth. MergeKeys then gives each name a column, adding
 * columns and "_001"-style twins as needed. TJsonRowValues later spreads each record over that
 * index without adding columns: SpreadInto walks the value, StoreMember and Store fill slots, and
 * PlaceFolded runs last. In both phases, names that match a column exactly are placed before names
 * that match only without regard to case. A row caches the columns it found per position, and the
 * cache is dropped when the index's Generation changes.
 */
#include "jsonsource/JsonColumns.h"

#include "jsonsource/JsonLimits.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace {

// Only this many leading elements of an array of objects are read for column names; later elements
// add no columns.
const std::size_t SampleElements = 10;

bool IsContainer(TJsonValue value) { return value.IsObject() || value.IsArray(); }

// Only the first element is tested; elements after it that are not objects are skipped by Keys.
bool IsArrayOfObjects(TJsonValue value) { return value.IsArray() && value.Element(0).IsObject(); }

// Folds ASCII letters only; other bytes, including every byte of multi-byte UTF-8, stay as they
// are, so "UserID" becomes "userid".
void FoldCase(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// Whether two texts of n bytes are equal, without a library call for the short
// member names of most records: two overlapping word compares cover up to 16 bytes.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    // The type of the dummy `width` argument picks the word size; memcpy lets `p` be unaligned.
    const auto word = [](const char* p, auto width) {
        decltype(width) w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        if (n > 16)
            return std::memcmp(a, b, n) == 0;
        // For 8 to 16 bytes, two 8-byte reads at the start and at n-8 overlap and together cover
        // every byte: for n=11 they cover bytes 0-7 and 3-10.
        return word(a, std::uint64_t()) == word(b, std::uint64_t()) &&
               word(a + n - 8, std::uint64_t()) == word(b + n - 8, std::uint64_t());
    }
    // The same overlapping trick with 4-byte words covers 4 to 7 bytes.
    if (n >= 4)
        return word(a, std::uint32_t()) == word(b, std::uint32_t()) &&
               word(a + n - 4, std::uint32_t()) == word(b + n - 4, std::uint32_t());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// An empty prefix gives the name alone; prefix "a" and name "b" give "a.b".
std::string JoinKey(const std::string& prefix, std::string_view name) {
    std::string key;
    key.reserve(prefix.size() + 1 + name.size());
    if (!prefix.empty())
        key.append(prefix).push_back('.');
    key.append(name);
    return key;
}

} // namespace

// Appends to `out` and leaves what it already holds.
void AppendValueText(TJsonValue value, std::string& out) {
    if (IsContainer(value))
        value.AppendJson(out);
    else
        out.append(value.View());
}

// Columns with the same folded name are linked in order of addition: Folded keeps the first and
// last of the chain, and FoldNext links each to the next. "Name"=0 then "name"=1 give
// Folded["name"]={0,1} and FoldNext[0]=1.
int TJsonColumnIndex::Add(const std::string& name) {
    const int column = Size();
    Names_.push_back(name);
    Exact.emplace(name, column);
    FoldNext.push_back(-1);
    FoldCase(name, FoldBuffer);
    const auto [chain, first] = Folded.try_emplace(FoldBuffer, TFoldChain{column, column});
    if (!first) {
        FoldNext[static_cast<std::size_t>(chain->second.Last)] = column;
        chain->second.Last = column;
    }
    return column;
}

void TJsonColumnIndex::Clear() {
    // A new generation makes every TJsonRowValues using this index drop its Seen cache on its next
    // Spread.
    ++Generation_;
    Names_.clear();
    Exact.clear();
    Folded.clear();
    FoldNext.clear();
}

void TJsonColumnIndex::Build(const std::vector<std::string>& names) {
    Clear();
    for (const std::string& name : names) {
        if (FindExact(name) < 0) {
            Add(name);
        } else {
            // A repeated name is found by its first column.
            Names_.push_back(name);
            // FoldNext grows as well, so it stays indexed by column like Names_.
            FoldNext.push_back(-1);
        }
    }
}

int TJsonColumnIndex::FindExact(std::string_view name) const {
    const auto it = Exact.find(name);
    return it == Exact.end() ? -1 : it->second;
}

// Exact lookup first; otherwise the folded name returns the first column of its chain. Callers
// walk on with NextFolded when that column is taken.
int TJsonColumnIndex::Find(std::string_view name, bool& exact) const {
    if (auto it = Exact.find(name); it != Exact.end()) {
        exact = true;
        return it->second;
    }
    exact = false;
    FoldCase(name, FoldBuffer);
    auto it = Folded.find(std::string_view(FoldBuffer));
    return it == Folded.end() ? -1 : it->second.First;
}

int TJsonColumnIndex::Twin(int column) const {
    // Only an existing column is returned, never an added one.
    return FindExact(TwinColumnName(Names_[static_cast<std::size_t>(column)]));
}

// A name that ends in "_" and three or more digits has that number raised by one as decimal text:
// "a_001" gives "a_002" and "a_999" gives "a_1000". Any other name gets "_001", so "x_12" gives
// "x_12_001".
std::string TwinColumnName(const std::string& name) {
    // Counts the trailing digits; for "a_001" the last non-digit is at 1, so digits = 5-1-1 = 3. A
    // name of digits only counts 0.
    const std::size_t digits = name.size() - 1 - std::min(name.find_last_not_of("0123456789"), name.size() - 1);
    const std::size_t stem = name.size() - digits;
    if (digits >= 3 && name[stem - 1] == '_') {
        std::string next = name.substr(stem);
        std::size_t at = next.size();
        // Carries from the right: trailing '9's become '0', and a '1' is put in front when every
        // digit was a '9'.
        while (at > 0 && next[at - 1] == '9')
            next[--at] = '0';
        if (at == 0)
            next.insert(next.begin(), '1');
        else
            ++next[at - 1];
        return name.substr(0, stem) + next;
    }
    return name + "_001";
}

const std::vector<std::string>& TJsonColumnCollector::Collect(TJsonValue value, int depth) {
    Columns.Clear();
    return Merge(value, depth);
}

// Unlike Collect, this keeps the columns already gathered, so columns only grow across records.
const std::vector<std::string>& TJsonColumnCollector::Merge(TJsonValue record, int depth) {
    std::vector<std::string> keys;
    Keys(std::string(), record, depth, keys);
    MergeKeys(Columns, keys);
    return Columns.Names();
}

// Measures the joined name without building it. The message quotes at most 40 bytes of the prefix,
// or of the name when there is no prefix.
void TJsonColumnCollector::CheckNameLength(std::string_view prefix, std::string_view name) const {
    const std::size_t length = prefix.empty() ? name.size() : prefix.size() + 1 + name.size();
    if (length <= TJsonLimits::MaxColumnNameBytes)
        return;
    const std::string_view start = prefix.empty() ? name : prefix;
    throw Exception("A column name of \"" + Source + "\" is longer than " +
                    std::to_string(TJsonLimits::MaxColumnNameBytes) +
                    " bytes, the most a column name may take: it starts with \"" +
                    std::string(start.substr(0, 40)) + "\"");
}

void TJsonColumnCollector::Keys(const std::string& prefix, TJsonValue value, int depth,
                                std::vector<std::string>& keys) {
    // Each element's names are merged into a local index first, so a name found in several
    // elements becomes one key, while a repeat inside one element still gets a twin. A top-level
    // array (empty prefix) is not offered as a RecordOn choice.
    if (IsArrayOfObjects(value)) {
        if (!prefix.empty() && std::find(RecordOnChoices.begin(), RecordOnChoices.end(), prefix) == RecordOnChoices.end())
            RecordOnChoices.push_back(prefix);
        TJsonColumnIndex merged;
        const std::size_t count = std::min(value.Count(), SampleElements);
        std::vector<std::string> elementKeys;
        // Elements that are no objects are no records: they give no column.
        for (std::size_t i = 0; i < count; ++i) {
            if (!value.Element(i).IsObject())
                continue;
            elementKeys.clear();
            Keys(prefix, value.Element(i), depth, elementKeys);
            MergeKeys(merged, elementKeys);
        }
        keys.insert(keys.end(), merged.Names().begin(), merged.Names().end());
    } else if (value.IsArray()) {
        // Arrays of anything but objects become one key, as do scalars; a value that does not
        // exist gives no key.
        keys.push_back(prefix.empty() ? ItemName : prefix);
    } else if (value.IsObject()) {
        for (std::size_t i = 0; i < value.Count(); ++i) {
            const std::string_view name = value.MemberName(i);
            CheckNameLength(prefix, name);
            std::string key = JoinKey(prefix, name);
            const TJsonValue member = value.MemberValue(i);
            // Depth 2 turns {"a":{"b":1}} into "a.b"; depth 1 keeps "a" whole.
            if (depth < 2 || !IsContainer(member))
                keys.push_back(std::move(key));
            else
                Keys(key, member, depth - 1, keys);
        }
    } else if (value.Exists()) {
        keys.push_back(prefix.empty() ? ItemName : prefix);
    }
}

int TJsonColumnCollector::AddColumn(TJsonColumnIndex& columns, const std::string& name) const {
    if (static_cast<std::size_t>(columns.Size()) >= TJsonLimits::MaxColumns)
        throw Exception("\"" + Source + "\" gives more than " + std::to_string(TJsonLimits::MaxColumns) +
                        " columns, the most one data item may give; choose a data item further down or a lower sublevel");
    return columns.Add(name);
}

void TJsonColumnCollector::MergeKeys(TJsonColumnIndex& columns, const std::vector<std::string>& keys) const {
    // `taken` marks the columns this record already uses; `take` grows it for columns added during
    // this merge.
    std::vector<char> taken(static_cast<std::size_t>(columns.Size()), 0);
    auto take = [&](int column) {
        if (static_cast<std::size_t>(column) >= taken.size())
            taken.resize(static_cast<std::size_t>(column) + 1, 0);
        taken[static_cast<std::size_t>(column)] = 1;
    };
    auto isTaken = [&](int column) {
        return static_cast<std::size_t>(column) < taken.size() && taken[static_cast<std::size_t>(column)];
    };
    // A taken column moves on to its twin, adding the twin column when it is missing.
    auto takeExact = [&](int column) {
        while (isTaken(column)) {
            const int twin = columns.Twin(column);
            column = twin >= 0 ? twin : AddColumn(columns, TwinColumnName(columns.Names()[static_cast<std::size_t>(column)]));
        }
        take(column);
    };
    std::vector<const std::string*> folded;
    // First pass: exact names claim their columns before any folded name can take them.
    for (const std::string& key : keys) {
        const int column = columns.FindExact(key);
        if (column < 0)
            folded.push_back(&key);
        else
            takeExact(column);
    }
    for (const std::string* key : folded) {
        bool exact = false;
        int column = columns.Find(*key, exact);
        // Keys ["a","a"] on an empty index: the first adds column "a"; the second now finds "a"
        // exactly, so takeExact adds "a_001".
        if (exact) {  // a column this record's own repeats added
            takeExact(column);
            continue;
        }
        // Walks the fold chain to the first column this record has not taken; past the end a
        // column of this exact name is added.
        while (column >= 0 && isTaken(column))
            column = columns.NextFolded(column);
        take(column >= 0 ? column : AddColumn(columns, *key));
    }
}

void TJsonRowValues::Reset(std::size_t columns) {
    // Old texts keep their storage but count as absent until written again.
    Texts.resize(columns);
    State.assign(columns, Absent);
}

// Seen is indexed by the order in which values are stored. When the n-th name equals the previous
// record's n-th, its column is reused without hashing; otherwise the entry is looked up afresh and
// overwritten.
int TJsonRowValues::FindColumn(const TJsonColumnIndex& columns, std::string_view name, bool& exact) {
    const std::size_t at = SeenAt++;
    if (at < Seen.size()) {
        TSeen& seen = Seen[at];
        if (seen.Name.size() == name.size() && std::memcmp(seen.Name.data(), name.data(), name.size()) == 0) {
            exact = seen.Exact;
            return seen.Column;
        }
        seen.Column = columns.Find(name, exact);
        seen.Name.assign(name);
        seen.Exact = exact;
        return seen.Column;
    }
    const int column = columns.Find(name, exact);
    // Adds an entry only at the next free position, so Seen holds one entry per position.
    if (at == Seen.size())
        Seen.push_back(TSeen{std::string(name), column, exact});
    return column;
}

// AppendValueText's body, kept inline here: a call per value cost about 200 instructions a record.
inline void TJsonRowValues::SetText(std::string& text, TJsonValue value) {
    text.clear();
    if (IsContainer(value))
        value.AppendJson(text);
    else
        text.append(value.View());
}

void TJsonRowValues::Store(const TJsonColumnIndex& columns, std::string_view name, TJsonValue value) {
    bool exact = false;
    int column = FindColumn(columns, name, exact);
    // A name found only without regard to case is held back with its text, so every exact name of
    // the record claims its column first, whatever their order.
    if (column >= 0 && !exact) {
        TFoldedValue& folded = FoldedValues.emplace_back();
        folded.Name.assign(name);
        AppendValueText(value, folded.Text);
        return;
    }
    // A repeated exact name moves through existing twins; when none is free, the name is reported
    // as unplaced.
    while (column >= 0 && State[static_cast<std::size_t>(column)] != Absent)
        column = columns.Twin(column);
    if (column < 0) {
        UnplacedNames.emplace_back(name);
        return;
    }
    const auto slot = static_cast<std::size_t>(column);
    State[slot] = Exact;
    SetText(Texts[slot], value);
}


void TJsonRowValues::StoreMember(const TJsonColumnIndex& columns, std::size_t prefixLength, std::string_view name,
                                 TJsonValue value) {
    // Fast path: the cached name is compared piece by piece with Key's prefix, a ".", and `name`.
    // With Key "user" and name "id", the length is 7, bytes 5-6 must be "id", byte 4 must be '.',
    // and bytes 0-3 must be "user". SeenAt advances here because FindColumn is not called.
    if (SeenAt < Seen.size()) {
        const TSeen& seen = Seen[SeenAt];
        const std::size_t length = prefixLength == 0 ? name.size() : prefixLength + 1 + name.size();
        if (seen.Exact && seen.Column >= 0 && seen.Name.size() == length &&
            State[static_cast<std::size_t>(seen.Column)] == Absent &&
            SameBytes(seen.Name.data() + (length - name.size()), name.data(), name.size()) &&
            (prefixLength == 0 ||
             (seen.Name[prefixLength] == '.' && SameBytes(seen.Name.data(), Key.data(), prefixLength)))) {
            ++SeenAt;
            State[static_cast<std::size_t>(seen.Column)] = Exact;
            SetText(Texts[static_cast<std::size_t>(seen.Column)], value);
            return;
        }
    }
    if (prefixLength > 0)
        Key.push_back('.');
    Key.append(name);
    Store(columns, Key, value);
    // Cuts Key back to the prefix for the next member.
    Key.resize(prefixLength);
}

void TJsonRowValues::PlaceFolded(const TJsonColumnIndex& columns) {
    for (TFoldedValue& folded : FoldedValues) {
        bool exact = false;
        int column = columns.Find(folded.Name, exact);
        // Held-back values take the first column of their fold chain that is still free after all
        // exact values were placed.
        while (column >= 0 && State[static_cast<std::size_t>(column)] != Absent)
            column = columns.NextFolded(column);
        if (column < 0) {
            UnplacedNames.push_back(std::move(folded.Name));
            continue;
        }
        State[static_cast<std::size_t>(column)] = Folded;
        Texts[static_cast<std::size_t>(column)] = std::move(folded.Text);
    }
    FoldedValues.clear();
}

// The Seen cache survives across records while the index and its generation are unchanged; the
// other per-record state starts empty.
void TJsonRowValues::Spread(const TJsonColumnIndex& columns, const std::string& itemName, const std::string& prefix,
                            TJsonValue value, int depth, bool topLevel) {
    // What was learned of the columns holds while the index is the same.
    if (SeenColumns != &columns || SeenGeneration != columns.Generation()) {
        Seen.clear();
        SeenColumns = &columns;
        SeenGeneration = columns.Generation();
    }
    Key = prefix;
    SeenAt = 0;
    UnplacedNames.clear();
    FoldedValues.clear();
    SpreadInto(columns, itemName, value, depth, topLevel);
    if (!FoldedValues.empty())
        PlaceFolded(columns);
}

// Key holds the prefix on entry and is restored on return.
void TJsonRowValues::SpreadInto(const TJsonColumnIndex& columns, const std::string& itemName, TJsonValue value,
                                int depth, bool topLevel) {
    if (value.IsArray()) {
        // Below the top level, an array whose first element is an object spreads that first
        // element alone under the same key. A top-level array, or any other array, is stored whole
        // as its JSON text.
        if (!topLevel && value.Element(0).IsObject())
            SpreadInto(columns, itemName, value.Element(0), depth, false);
        else
            Store(columns, Key.empty() ? std::string_view(itemName) : std::string_view(Key), value);
    } else if (value.IsObject()) {
        const std::size_t prefixLength = Key.size();
        value.ForEachMember([&](std::string_view name, TJsonValue member) {
            // These tests match those in TJsonColumnCollector::Keys, so values land under the
            // names the collector gathered.
            if (depth < 2 || !IsContainer(member)) {
                StoreMember(columns, prefixLength, name, member);
                return;
            }
            if (prefixLength > 0)
                Key.push_back('.');
            Key.append(name);
            SpreadInto(columns, itemName, member, depth - 1, false);
            Key.resize(prefixLength);
        });
    } else if (value.Exists()) {
        // A scalar takes the column named by Key, or by the item name when Key is empty.
        Store(columns, Key.empty() ? std::string_view(itemName) : std::string_view(Key), value);
    }
}

} // namespace tarnwick
