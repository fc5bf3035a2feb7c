#pragma once
// The process-wide cache of object readers, one per file, so that previews and
// the conversion of one file share one reader and its parsed first object.
// The cache is locked; an object reader itself is walked by one JSON reader at a time.
#include <memory>
#include <string>

namespace tarnwick {

class TJsonDocument;
class TJsonObjectReader;

class TJsonNodeCache {
public:
    // The object reader of the file, created anew when the file changed since it
    // was cached. Paths are compared exactly (file names differ by case here).
    // Shared: a reader evicted or replaced while a JSON reader still walks it
    // stays alive until that JSON reader lets it go.
    static std::shared_ptr<TJsonObjectReader> GetObjectReader(const std::string& path);
    // Whether the file's current version is cached (its reading then costs nothing).
    static bool HoldsCurrent(const std::string& path);
    // The whole tree of the reader's file, parsed once (a large file otherwise
    // keeps only a skeleton) for a data item whose records hold a streamed
    // array. Only the latest such tree is kept, and only while its reader is
    // the cached one of the file: each is about as large as its file.
    static std::shared_ptr<const TJsonDocument> GetWholeDocument(const std::shared_ptr<TJsonObjectReader>& reader);
    // Frees every cached reader.
    static void Clear();

    // At most this many files are cached; the oldest goes first.
    static constexpr std::size_t MaxEntries = 21;
};

} // namespace tarnwick
