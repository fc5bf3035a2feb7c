#pragma once
// Finds the files of a folder (and optionally its sub-folders) that match a
// file mask such as "*.json". The files of a folder come before those of its
// sub-folders; within a folder the order is the file system's. No folder is
// scanned twice (a link back to a folder above), and links that lead out of
// the scanned folder are skipped.
#include <filesystem>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tarnwick {

class TFolderScanner {
public:
    // Ends with "/".
    std::string Folder;
    std::string Filter = "*.*";
    bool Recursive = false;

    int Count = 0;
    // The first file found that is not empty; empty when there is none.
    std::string FirstFile;
    // Full paths.
    std::vector<std::string> Files;

    void Reset();
    void Scan();
    // Whether Scan would list a file at `path`, existing or not yet: in Folder
    // (or below it when Recursive) and matching the filter.
    bool WouldTake(const std::string& path) const;

private:
    void SplitFilter(std::string& mask, std::string& ext) const;
    static bool Takes(const std::filesystem::path& name, const std::string& mask, const std::string& ext);
    void ScanFolder(const std::string& folder, const std::string& mask, const std::string& ext);
    // Whether a link's target lies inside the scanned folder.
    bool InsideRoot(const std::filesystem::path& entry) const;
    // False when the folder was scanned before (same device and inode) or cannot be looked at.
    bool FirstVisit(const std::string& folder);

    std::filesystem::path Root;   // the scanned folder, links resolved
    std::set<std::pair<dev_t, ino_t>> VisitedFolders;
};

} // namespace tarnwick
