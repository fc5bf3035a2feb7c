#include "jsonsource/JsonNodeCache.h"

#include "jsonsource/JsonDocument.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/TextFile.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

namespace tarnwick {

namespace {

struct TEntry {
    std::string Path;
    TFileStamp Stamp;
    std::shared_ptr<TJsonObjectReader> Reader;
    std::shared_ptr<const TJsonDocument> Whole;
};

std::list<TEntry>& Entries() {
    static std::list<TEntry> entries;
    return entries;
}

// The cache itself may be reached from a worker thread that runs a conversion
// while the window previews another file.
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

std::shared_ptr<TJsonObjectReader> TJsonNodeCache::GetObjectReader(const std::string& path) {
    const TFileStamp stamp = GetFileStamp(path);
    auto find = [&](std::list<TEntry>& entries) {
        return std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Path == path; });
    };
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        auto it = find(Entries());
        if (it != Entries().end() && it->Stamp == stamp)
            return it->Reader;
    }
    // Made without the lock: reading a large file must not hold up the other
    // files' previews. A failure keeps the cache as it was.
    std::shared_ptr<TJsonObjectReader> reader = TJsonObjectReader::CreateForFile(path);
    std::lock_guard<std::mutex> guard(CacheLock());
    auto& entries = Entries();
    auto it = find(entries);
    if (it != entries.end()) {
        // Another thread may have cached this version meanwhile: share its reader.
        if (it->Stamp == stamp)
            return it->Reader;
        it->Stamp = stamp;
        it->Reader = reader;
        it->Whole.reset();
        return reader;
    }
    if (entries.size() >= MaxEntries)
        entries.pop_front();
    entries.push_back(TEntry{path, stamp, reader, nullptr});
    return reader;
}

bool TJsonNodeCache::HoldsCurrent(const std::string& path) {
    const TFileStamp stamp = GetFileStamp(path);
    std::lock_guard<std::mutex> guard(CacheLock());
    return std::any_of(Entries().begin(), Entries().end(),
                       [&](const TEntry& e) { return e.Path == path && e.Stamp == stamp; });
}

std::shared_ptr<const TJsonDocument> TJsonNodeCache::GetWholeDocument(const std::shared_ptr<TJsonObjectReader>& reader) {
    auto ofReader = [&](std::list<TEntry>& entries) {
        return std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Reader == reader; });
    };
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        auto it = ofReader(Entries());
        if (it != Entries().end() && it->Whole)
            return it->Whole;
    }
    // Parsed without the lock, like a new reader.
    auto whole = std::make_shared<TJsonDocument>();
    whole->ParseFile(reader->FileName());
    const TFileStamp parsed = GetFileStamp(reader->FileName());
    std::lock_guard<std::mutex> guard(CacheLock());
    auto it = ofReader(Entries());
    // The file changed since the reader was made: this walk keeps its own tree,
    // and no later walk pairs it with the older reader.
    if (it == Entries().end() || !(it->Stamp == parsed))
        return whole;
    if (it->Whole)
        return it->Whole;
    for (TEntry& entry : Entries())
        entry.Whole.reset();
    it->Whole = whole;
    return whole;
}

void TJsonNodeCache::Clear() {
    std::lock_guard<std::mutex> guard(CacheLock());
    Entries().clear();
}

} // namespace tarnwick
