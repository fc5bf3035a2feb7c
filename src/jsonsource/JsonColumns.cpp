#include "jsonsource/JsonColumns.h"

#include <algorithm>

namespace tarnwick {

namespace {

const std::size_t SampleElements = 10;

bool IsContainer(TJsonValue value) { return value.IsObject() || value.IsArray(); }

bool IsArrayOfObjects(TJsonValue value) { return value.IsArray() && value.Element(0).IsObject(); }

void FoldCase(std::string_view text, std::string& out) {
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string JoinKey(const std::string& prefix, std::string_view name) {
    std::string key;
    key.reserve(prefix.size() + 1 + name.size());
    if (!prefix.empty())
        key.append(prefix).push_back('.');
    key.append(name);
    return key;
}

} // namespace

void AppendValueText(TJsonValue value, std::string& out) {
    if (IsContainer(value))
        value.AppendJson(out);
    else
        out.append(value.View());
}

std::vector<std::string> TJsonColumnCollector::Collect(TJsonValue value, int depth) {
    std::vector<std::string> names;
    Collect(std::string(), value, depth, names);
    return names;
}

void TJsonColumnCollector::Collect(const std::string& prefix, TJsonValue value, int depth,
                                   std::vector<std::string>& names) {
    if (IsArrayOfObjects(value)) {
        if (!prefix.empty() && std::find(RecordOnChoices.begin(), RecordOnChoices.end(), prefix) == RecordOnChoices.end())
            RecordOnChoices.push_back(prefix);
        std::vector<std::string> merged;
        const std::size_t count = std::min(value.Count(), SampleElements);
        // Elements that are no objects are no records: they give no column.
        for (std::size_t i = 0; i < count; ++i)
            if (value.Element(i).IsObject())
                MergeInto(merged, prefix, value.Element(i), depth);
        names.insert(names.end(), merged.begin(), merged.end());
    } else if (value.IsArray()) {
        names.push_back(prefix.empty() ? ItemName : prefix);
    } else if (value.IsObject()) {
        for (std::size_t i = 0; i < value.Count(); ++i) {
            std::string key = JoinKey(prefix, value.MemberName(i));
            const TJsonValue member = value.MemberValue(i);
            if (depth < 2 || !IsContainer(member))
                names.push_back(std::move(key));
            else
                Collect(key, member, depth - 1, names);
        }
    } else if (value.Exists()) {
        names.push_back(prefix.empty() ? ItemName : prefix);
    }
}

void TJsonColumnCollector::MergeInto(std::vector<std::string>& names, TJsonValue record, int depth) {
    MergeInto(names, std::string(), record, depth);
}

void TJsonColumnCollector::MergeInto(std::vector<std::string>& names, const std::string& prefix, TJsonValue record,
                                     int depth) {
    std::vector<std::string> recordNames;
    Collect(prefix, record, depth, recordNames);
    for (std::string& name : recordNames) {
        const bool known =
            std::any_of(names.begin(), names.end(), [&](const std::string& have) { return EqualNoCase(have, name); });
        if (!known)
            names.push_back(std::move(name));
    }
}

void TJsonColumnIndex::Build(const std::vector<std::string>& names) {
    ++Generation_;
    Exact.clear();
    Folded.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        Exact.emplace(names[i], static_cast<int>(i));
        FoldCase(names[i], FoldBuffer);
        Folded.emplace(FoldBuffer, static_cast<int>(i));
    }
}

int TJsonColumnIndex::Find(std::string_view name, bool& exact) const {
    if (auto it = Exact.find(name); it != Exact.end()) {
        exact = true;
        return it->second;
    }
    exact = false;
    FoldCase(name, FoldBuffer);
    auto it = Folded.find(std::string_view(FoldBuffer));
    return it == Folded.end() ? -1 : it->second;
}

void TJsonRowValues::Reset(std::size_t columns) {
    Texts.resize(columns);
    State.assign(columns, Absent);
}

int TJsonRowValues::FindColumn(const TJsonColumnIndex& columns, std::string_view name, bool& exact) {
    if (SeenColumns != &columns || SeenGeneration != columns.Generation()) {
        Seen.clear();
        SeenColumns = &columns;
        SeenGeneration = columns.Generation();
    }
    const std::size_t at = SeenAt++;
    if (at < Seen.size() && Seen[at].Name == name) {
        exact = Seen[at].Exact;
        return Seen[at].Column;
    }
    const int column = columns.Find(name, exact);
    if (at < Seen.size()) {
        Seen[at].Name.assign(name);
        Seen[at].Column = column;
        Seen[at].Exact = exact;
    } else if (at == Seen.size()) {
        Seen.push_back(TSeen{std::string(name), column, exact});
    }
    return column;
}

void TJsonRowValues::Store(const TJsonColumnIndex& columns, std::string_view name, TJsonValue value) {
    bool exact = false;
    const int column = FindColumn(columns, name, exact);
    if (column < 0) {
        UnplacedNames.emplace_back(name);
        return;
    }
    const auto slot = static_cast<std::size_t>(column);
    if (!exact && State[slot] == Exact)
        return;
    State[slot] = exact ? Exact : Folded;
    Texts[slot].clear();
    AppendValueText(value, Texts[slot]);
}

void TJsonRowValues::Spread(const TJsonColumnIndex& columns, const std::string& itemName, const std::string& prefix,
                            TJsonValue value, int depth, bool topLevel) {
    Key = prefix;
    SeenAt = 0;
    UnplacedNames.clear();
    SpreadInto(columns, itemName, value, depth, topLevel);
}

// Key holds the prefix on entry and is restored on return.
void TJsonRowValues::SpreadInto(const TJsonColumnIndex& columns, const std::string& itemName, TJsonValue value,
                                int depth, bool topLevel) {
    if (value.IsArray()) {
        if (!topLevel && value.Element(0).IsObject())
            SpreadInto(columns, itemName, value.Element(0), depth, false);
        else
            Store(columns, Key.empty() ? std::string_view(itemName) : std::string_view(Key), value);
    } else if (value.IsObject()) {
        const std::size_t prefixLength = Key.size();
        for (std::size_t i = 0; i < value.Count(); ++i) {
            if (prefixLength > 0)
                Key.push_back('.');
            Key.append(value.MemberName(i));
            const TJsonValue member = value.MemberValue(i);
            if (depth < 2 || !IsContainer(member))
                Store(columns, Key, member);
            else
                SpreadInto(columns, itemName, member, depth - 1, false);
            Key.resize(prefixLength);
        }
    } else if (value.Exists()) {
        Store(columns, Key.empty() ? std::string_view(itemName) : std::string_view(Key), value);
    }
}

} // namespace tarnwick
