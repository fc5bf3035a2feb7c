/*
 * Works out from a saved session's keys alone which local files it reads: the single source file
 * key and, when a DataFolder key is set, the folder choice loaded from the same section. Reads
 * compares a given file against both.
 */
#include "jsonsource/SessionSources.h"

#include "jsonsource/SourceOptions.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace tarnwick {

TSessionSources::TSessionSources(const std::string& sessionFile) {
    std::string section = TDataConvertModel::GetSessionSection(sessionFile);
    if (section.empty())
        section = "Load";
    const TMyIniFile ini(sessionFile);
    SourceFile = TFileSourceOptions::ReadSourceFileKey(ini, section);
    IsFolderSet = !ini.ReadString(section, "DataFolder", "").empty();
    if (IsFolderSet)
        Folder.LoadFromFile(sessionFile, section);
}

bool TSessionSources::Reads(const std::string& file) const {
    if (platform::isSameFile(file, SourceFile))
        return true;
    if (!IsFolderSet)
        return false;
    const std::vector<std::string>& files = Folder.Scanner.Files;
    // WouldTake covers files that match the folder's filter; the scanned list covers the files
    // already found.
    return Folder.Scanner.WouldTake(file) ||
           std::any_of(files.begin(), files.end(), [&](const std::string& item) { return platform::isSameFile(file, item); });
}

} // namespace tarnwick
