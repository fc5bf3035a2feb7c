/*
 * Keeps entries in insertion order and finds names by a linear, ASCII case-insensitive scan, so
 * the first match wins. Every change to the entries draws a fresh stamp from one process-wide
 * counter. Copies keep the stamp, and moves pass it to the target and give the emptied source a
 * fresh one.
 */
#include "dbschema/NameValueList.h"

#include <atomic>
#include <strings.h>

namespace tarnwick {

namespace {
// Shared by all lists; relaxed ordering is enough because only the uniqueness of the numbers
// matters.
std::atomic<std::uint64_t> lastVersion{0};
}

TNameValueList::TNameValueList(TNameValueList&& other) noexcept
    : entries_(std::move(other.entries_)), version_(other.version_)
{
    other.entries_.clear();
    other.Changed();
}

TNameValueList& TNameValueList::operator=(TNameValueList&& other) noexcept
{
    // Without this check a self-move would clear its own entries.
    if (this != &other) {
        entries_ = std::move(other.entries_);
        version_ = other.version_;
        other.entries_.clear();
        other.Changed();
    }
    return *this;
}

// The +1 makes every stamp from here nonzero, so none equals the 0 of a newly made list.
void TNameValueList::Changed() { version_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1; }

void TNameValueList::Clear()
{
    entries_.clear();
    Changed();
}

int TNameValueList::IndexOfName(const std::string& name) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (strcasecmp(entries_[i].first.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TNameValueList::Value(const std::string& name) const
{
    const std::string* value = Find(name);
    return value ? *value : std::string();
}

const std::string* TNameValueList::Find(const std::string& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : &entries_[static_cast<std::size_t>(index)].second;
}

void TNameValueList::SetValue(const std::string& name, std::string value)
{
    const int index = IndexOfName(name);
    // The stamp moves even when the value written equals the old one.
    if (index < 0)
        entries_.emplace_back(name, std::move(value));
    else
        entries_[static_cast<std::size_t>(index)].second = std::move(value);
    Changed();
}

void TNameValueList::Remove(const std::string& name)
{
    const int index = IndexOfName(name);
    if (index >= 0) {
        entries_.erase(entries_.begin() + index);
        Changed();
    }
}

std::vector<std::string> TNameValueList::Names() const
{
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_)
        names.push_back(entry.first);
    return names;
}

std::vector<std::string> TNameValueList::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const Entry& entry : entries_)
        lines.push_back(entry.first + "=" + entry.second);
    return lines;
}

} // namespace tarnwick
