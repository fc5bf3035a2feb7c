#pragma once
// Line counts of text files, computed from raw bytes without decoding and
// cached per file version.
#include "jsonsource/TextFile.h"

#include <string>

namespace tarnwick {

class TTxtFileLineCounter {
public:
    explicit TTxtFileLineCounter(std::string fileName) : FileName(std::move(fileName)) {}
    std::string FileName;
    // Line feeds (UTF-16 line feeds for UTF-16 files), plus one for a last line
    // without line break; 0 for a file that cannot be read.
    int CountLines() const;
};

// Process-wide; safe to use from several threads.
class TFileLineCountCache {
public:
    // The cached count while the file is unchanged (same modification time and
    // size), else a fresh count. Paths are compared exactly: on this platform
    // names that differ in case are different files.
    static int GetLineCount(const std::string& path);
    // A count made by another reader of the file's bytes, for the version `stamp`
    // taken before that reading began.
    static void Store(const std::string& path, const TFileStamp& stamp, int count);
};

} // namespace tarnwick
