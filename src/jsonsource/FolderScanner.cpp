#include "jsonsource/FolderScanner.h"

#include <filesystem>
#include <fnmatch.h>

namespace fs = std::filesystem;

namespace tarnwick {

void TFolderScanner::Reset() {
    Count = 0;
    FirstFile.clear();
    Files.clear();
}

void TFolderScanner::Scan() {
    const std::size_t dot = Filter.rfind('.');
    // A mask without extension ("*") puts no condition on the extension.
    const std::string ext = dot == std::string::npos ? ".*" : Filter.substr(dot);
    // "*.*" also matches names without any dot, as the masks of the files dialog do.
    const std::string mask = ext == ".*" && Filter.substr(0, dot) == "*" ? "*" : Filter;
    ScanFolder(Folder, mask, ext);
}

void TFolderScanner::ScanFolder(const std::string& folder, const std::string& mask, const std::string& ext) {
    std::error_code error;
    std::vector<std::string> subFolders;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(error)) {
            subFolders.push_back(name);
            continue;
        }
        if (name.find("DS_Store") != std::string::npos || fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        // The extension must match exactly: "b.JSON" and "c.json.bak" are not "*.json" files.
        if (ext != ".*" && it->path().extension().string() != ext)
            continue;
        const std::string path = folder + name;
        Files.push_back(path);
        ++Count;
        if (FirstFile.empty() && it->file_size(error) > 0 && !error)
            FirstFile = path;
    }
    if (Recursive)
        for (const std::string& sub : subFolders)
            ScanFolder(folder + sub + "/", mask, ext);
}

} // namespace tarnwick
