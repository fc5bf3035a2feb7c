#pragma once
// An ordered list of name=value entries whose names are compared without regard
// to case, as the table descriptions keep their per-column settings.
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

class TNameValueList {
public:
    using Entry = std::pair<std::string, std::string>;

    // Empty text when the name is absent.
    std::string Value(const std::string& name) const;
    // The value without a copy; null when the name is absent.
    const std::string* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return IndexOfName(name) >= 0; }
    int IndexOfName(const std::string& name) const;
    // Replaces the value of an existing entry (keeping its place) or appends one.
    void SetValue(const std::string& name, std::string value);
    void Remove(const std::string& name);
    void Clear() { entries_.clear(); }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<Entry>::iterator begin() { return entries_.begin(); }
    std::vector<Entry>::iterator end() { return entries_.end(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::vector<std::string> Names() const;
    // "name=value" per entry.
    std::vector<std::string> Lines() const;

    bool operator==(const TNameValueList& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace tarnwick
