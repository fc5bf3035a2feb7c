#pragma once
// An ordered list of name=value entries whose names are compared without regard
// to case, as the table descriptions keep their per-column settings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

class TNameValueList {
public:
    using Entry = std::pair<std::string, std::string>;

    TNameValueList() = default;
    TNameValueList(const TNameValueList&) = default;
    TNameValueList& operator=(const TNameValueList&) = default;
    // The list moved from is left empty, with a stamp of its own.
    TNameValueList(TNameValueList&& other) noexcept;
    TNameValueList& operator=(TNameValueList&& other) noexcept;

    // Empty text when the name is absent.
    std::string Value(const std::string& name) const;
    // The value without a copy; null when the name is absent.
    const std::string* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return IndexOfName(name) >= 0; }
    int IndexOfName(const std::string& name) const;
    // Replaces the value of an existing entry (keeping its place) or appends one.
    void SetValue(const std::string& name, std::string value);
    void Remove(const std::string& name);
    void Clear();
    // A stamp of the entries: two lists with one stamp hold the same entries, and
    // every change gives a stamp no list had, so that what is worked out from a
    // list can be kept until its stamp moves.
    std::uint64_t Version() const { return version_; }

    std::size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::vector<std::string> Names() const;
    // "name=value" per entry.
    std::vector<std::string> Lines() const;

    bool operator==(const TNameValueList& other) const { return entries_ == other.entries_; }

private:
    void Changed();

    std::vector<Entry> entries_;
    std::uint64_t version_ = 0;   // 0: no entries, as made
};

} // namespace tarnwick
