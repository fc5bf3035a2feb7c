#include "jsonsource/FolderScanner.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace tarnwick {

void TFolderScanner::Reset() {
    Count = 0;
    FirstFile.clear();
    Files.clear();
}

void TFolderScanner::SplitFilter(std::string& mask, std::string& ext) const {
    const std::size_t dot = Filter.rfind('.');
    // A mask without extension ("*") puts no condition on the extension.
    ext = dot == std::string::npos ? ".*" : Filter.substr(dot);
    // "*.*" also matches names without any dot, as the masks of the files dialog do.
    mask = ext == ".*" && Filter.substr(0, dot) == "*" ? "*" : Filter;
}

bool TFolderScanner::Takes(const fs::path& name, const std::string& mask, const std::string& ext) {
    const std::string text = name.filename().string();
    if (text.find("DS_Store") != std::string::npos || fnmatch(mask.c_str(), text.c_str(), FNM_CASEFOLD) != 0)
        return false;
    // The extension must match exactly: "b.JSON" and "c.json.bak" are not "*.json" files.
    return ext == ".*" || name.extension().string() == ext;
}

bool TFolderScanner::WouldTake(const std::string& path) const {
    std::error_code error;
    if (Folder.empty())
        return false;
    fs::path root = fs::weakly_canonical(fs::absolute(Folder, error), error);
    if (!root.has_filename())
        root = root.parent_path();   // "set/" ends with an empty element
    const fs::path file = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        return false;
    const fs::path folder = file.parent_path();
    const auto [rootEnd, folderAt] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    if (rootEnd != root.end() || (folderAt != folder.end() && !Recursive))
        return false;
    std::string mask, ext;
    SplitFilter(mask, ext);
    return Takes(file, mask, ext);
}

void TFolderScanner::Scan() {
    std::string mask, ext;
    SplitFilter(mask, ext);
    std::error_code error;
    Root = fs::canonical(Folder, error);
    VisitedFolders.clear();
    if (!error)
        ScanFolder(Folder, mask, ext);
}

bool TFolderScanner::InsideRoot(const fs::path& entry) const {
    std::error_code error;
    const fs::path target = fs::canonical(entry, error);
    if (error)
        return false;   // a dangling link leads nowhere the scan may go
    const auto [rootEnd, targetAt] = std::mismatch(Root.begin(), Root.end(), target.begin(), target.end());
    return rootEnd == Root.end();
}

bool TFolderScanner::FirstVisit(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return false;
    return VisitedFolders.insert({info.st_dev, info.st_ino}).second;
}

void TFolderScanner::ScanFolder(const std::string& folder, const std::string& mask, const std::string& ext) {
    // A folder reached again through a link (or a link to ".") is scanned once.
    if (!FirstVisit(folder))
        return;
    std::error_code error;
    std::vector<std::string> subFolders;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A link that leaves the scanned folder is not followed: its files are not this set's.
        if (it->is_symlink(error) && !InsideRoot(it->path()))
            continue;
        if (it->is_directory(error)) {
            subFolders.push_back(name);
            continue;
        }
        if (!Takes(it->path(), mask, ext))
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
