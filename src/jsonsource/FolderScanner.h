#pragma once
// Finds the files of a folder (and optionally its sub-folders) that match a
// file mask such as "*.json". The files of a folder come before those of its
// sub-folders; within a folder the order is the file system's.
#include <string>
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

private:
    void ScanFolder(const std::string& folder, const std::string& mask, const std::string& ext);
};

} // namespace tarnwick
