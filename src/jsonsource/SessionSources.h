#pragma once
// The local files a saved session reads, found from its keys alone: nothing is
// downloaded and no database is asked, so a run can check them before it
// writes its first log line.
#include "jsonsource/FolderChoiceOptions.h"

#include <string>

namespace tarnwick {

class TSessionSources {
public:
    // Reads the session file's source keys and scans a set's folder.
    explicit TSessionSources(const std::string& sessionFile);

    // Whether the session reads the file (any spelling, through links), or
    // would read it once it exists: a file in the set's folder matching its filter.
    bool Reads(const std::string& file) const;

private:
    std::string SourceFile;
    bool IsFolderSet = false;
    TFolderChoiceOptions Folder;
};

} // namespace tarnwick
