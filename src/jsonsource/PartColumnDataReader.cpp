/*
 * Wraps a source reader and exposes only the columns listed by index, in the listed order, mapping
 * each exposed column to its source index on every call. The indexes are parsed once, when the
 * reader is built. An index that cannot be mapped gives an empty name and value and a missing
 * value reference. The adapter keeps one current wrapper and replaces it on each Wrap.
 */
#include "jsonsource/PartColumnDataReader.h"

#include "platform/Exception.h"

#include <charconv>

namespace tarnwick {

namespace {
int ParseColumnIndex(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // Accepts only a whole decimal integer of -1 or more: "3" gives 3, while "", " 3", "+3", "3a"
    // and "-2" throw.
    if (text.empty() || error != std::errc() || ptr != end || value < -1)
        throw Exception("Invalid column index: " + text);
    return value;
}
} // namespace

TPartColumnDataReader::TPartColumnDataReader(TDataReader* source, const std::vector<std::string>& columnIndexes)
    : TFilterDataReader(source) {
    ColumnIndexes.reserve(columnIndexes.size());
    for (const std::string& entry : columnIndexes)
        ColumnIndexes.push_back(ParseColumnIndex(entry));
}

// -1 also for an index the source does not have (a file with fewer columns than the saved selection).
int TPartColumnDataReader::SourceIndex(int index) const {
    // at() throws for an exposed index beyond the list. An entry of -1 passes the comparison below
    // unchanged.
    const int source = ColumnIndexes.at(static_cast<std::size_t>(index));
    return source < Source->GetFieldCount() ? source : -1;
}

int TPartColumnDataReader::GetFieldCount() { return static_cast<int>(ColumnIndexes.size()); }

std::string TPartColumnDataReader::GetFieldName(int index) {
    const int source = SourceIndex(index);
    return source < 0 ? std::string() : Source->GetFieldName(source);
}

std::string TPartColumnDataReader::GetFieldValue(int index) {
    const int source = SourceIndex(index);
    return source < 0 ? std::string() : Source->GetFieldValue(source);
}

std::string TPartColumnDataReader::FilteredValue(int index) {
    const int source = SourceIndex(index);
    return source < 0 ? std::string() : Source->FilteredValue(source);
}

TDataReader::TValueRef TPartColumnDataReader::FilteredValueRef(int index) {
    // The static empty string outlives every reference returned; the true flag marks the value as
    // missing.
    static const std::string empty;
    const int source = SourceIndex(index);
    return source < 0 ? TValueRef{&empty, true} : Source->FilteredValueRef(source);
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::Wrap(TDataReader* source,
                                                          const std::vector<std::string>& columnIndexes) {
    // The old wrapper is destroyed before the new one is built, so a pointer returned by an
    // earlier Wrap is no longer valid.
    Reader.reset();
    Reader = std::make_unique<TPartColumnDataReader>(source, columnIndexes);
    return Reader.get();
}

} // namespace tarnwick
