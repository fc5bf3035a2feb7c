#pragma once
// How an N-item source set chooses its items: TFolderChoiceOptions takes the
// files of a folder that match a mask, optionally with its sub-folders.
#include "jsonsource/FolderScanner.h"
#include "session/DataConvertModel.h"

#include <string>
#include <vector>

namespace tarnwick {

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    virtual std::string GetItemName(const std::string& path) const { return path; }
    virtual std::string GetItemPath(const std::string& name) const { return name; }
    virtual std::string GetFirstItem() const = 0;
    virtual int GetItemCount() const = 0;
    virtual void ApplyItem(TSourceOptions& options, int index) = 0;
    virtual int IndexOfItem(const std::string& name) const = 0;
    virtual std::vector<std::string> GetItemNames() const = 0;
    virtual std::string GetChoiceDesc() const = 0;
    virtual std::string GetItemTitle(const std::string& path) const { return path; }
    // One line per file that could not be moved, naming it and the reason.
    virtual std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& /*paths*/) { return {}; }
    // The full paths of every item.
    virtual std::vector<std::string> GetItemPaths() const = 0;
    // Why there are no items although a source is named; empty otherwise.
    virtual std::string GetMissingSourceText() const { return {}; }
};

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
public:
    std::string DataFolder;
    std::string Filter = "*.*";
    bool Recursive = false;
    // Set by the folder page, not saved.
    bool FileNameAsColumn = false;
    bool WithoutExt = false;
    bool MoveFiles = false;
    std::string MoveToFolder;
    // The found files relative to DataFolder.
    std::vector<std::string> ItemNames;
    TFolderScanner Scanner;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // Reads the keys and scans the folder.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Scans the folder.
    void AfterLoad() override;

    std::string GetItemName(const std::string& path) const override;
    std::string GetItemPath(const std::string& name) const override;
    std::string GetFirstItem() const override { return Scanner.FirstFile; }
    int GetItemCount() const override { return Scanner.Count; }
    void ApplyItem(TSourceOptions& options, int index) override;
    int IndexOfItem(const std::string& name) const override;
    std::vector<std::string> GetItemNames() const override { return ItemNames; }
    std::string GetChoiceDesc() const override { return DataFolder; }
    std::string GetItemTitle(const std::string& path) const override;
    // Moves each file into MoveToFolder when MoveFiles is set. An existing file
    // there is never replaced: the moved file takes a free name ("orders (2).json").
    // A file that cannot be moved stays where it is; the result names it and why.
    std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& paths) override;
    std::vector<std::string> GetItemPaths() const override { return Scanner.Files; }
    // "Data folder not found: " + DataFolder when it names no folder; a
    // folder the scan cannot read is named with the reason.
    std::string GetMissingSourceText() const override;
};

// A name in `folder` for `fileName` that no file has: the name itself, else
// "stem (2).ext", "stem (3).ext", ...
std::string FreeFileName(const std::string& folder, const std::string& fileName);

} // namespace tarnwick
