/*
 * Saves and loads a folder choice's settings in an INI section, scans the folder for matching
 * files, maps full paths to names relative to DataFolder and back, and moves converted files
 * elsewhere. LoadFromFile reads the keys and then calls AfterLoad, which resets and reruns Scanner
 * and rebuilds ItemNames. ApplyItem and IndexOfItem index Scanner.Files, so an index holds only
 * for the current scan. MoveConvertedFiles picks a free name with FreeFileName and moves with
 * MoveNoReplace, trying again when that name gets taken.
 */
#include "jsonsource/FolderChoiceOptions.h"

#include "jsonsource/SourceOptions.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace tarnwick {

namespace {

std::string WithoutLeadingSeparators(std::string text) {
    // find_first_not_of gives npos for an all-slash text, so erase clears it: "//a" gives "a",
    // "///" gives "".
    text.erase(0, text.find_first_not_of('/'));
    return text;
}

// Moves without ever replacing a file: false with errno EEXIST when `to` exists.
bool MoveNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing an existing target,
    // in one step.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: copy (refusing an existing target), then remove the original.
    std::error_code error;
    // copy_options::none makes copy_file report an error when `to` exists, and that error code
    // goes into errno for the caller.
    if (!fs::copy_file(from, to, fs::copy_options::none, error)) {
        errno = error.value();
        return false;
    }
    fs::remove(from, error);
    return true;
}

} // namespace

std::string FreeFileName(const std::string& folder, const std::string& fileName) {
    const fs::path name(fileName);
    const std::string stem = name.stem().string();
    const std::string ext = name.extension().string();
    std::string candidate = fileName;
    // The first candidate is the name itself, so n starts at 2. "a.tar.gz" splits into stem
    // "a.tar" and extension ".gz": if it and "a.tar (2).gz" exist, the result is "a.tar (3).gz".
    for (int n = 2; fs::exists(fs::path(folder) / candidate); ++n)
        candidate = stem + " (" + std::to_string(n) + ")" + ext;
    return candidate;
}

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    ini.WriteString(section, "DataFolder", DataFolder);
    ini.WriteBool(section, "Recursive", Recursive);
    ini.WriteString(section, "Filter", Filter);
    ini.WriteBool(section, "MoveFiles", MoveFiles);
    ini.WriteString(section, "MoveToFolder", MoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    DataFolder = ini.ReadString(section, "DataFolder", "");
    Recursive = ini.ReadBool(section, "Recursive", false);
    Filter = ini.ReadString(section, "Filter", "");
    // With no Filter key, the Ext key decides: "json" gives "*.json", and an empty value or "all"
    // gives "*.*".
    if (Filter.empty()) {
        const std::string ext = ini.ReadString(section, "Ext", "");
        Filter = !ext.empty() && ext != "all" ? "*." + ext : "*.*";
    }
    MoveFiles = ini.ReadBool(section, "MoveFiles", false);
    MoveToFolder = ini.ReadString(section, "MoveToFolder", "");
    AfterLoad();
}

bool TFolderChoiceOptions::Equals(const TDataConvertModel& other) const {
    const auto* that = dynamic_cast<const TFolderChoiceOptions*>(&other);
    // Only the folder, filter and recursion count. Move settings and page flags do not, and a
    // model of another type is never equal.
    return that && DataFolder == that->DataFolder && Filter == that->Filter && Recursive == that->Recursive;
}

void TFolderChoiceOptions::AfterLoad() {
    Scanner.Reset();
    // ScanFolder builds paths as folder + name, so the folder needs a trailing "/": "in" becomes
    // "in/", while an empty folder stays empty.
    Scanner.Folder = DataFolder.empty() || DataFolder.back() == '/' ? DataFolder : DataFolder + "/";
    Scanner.Filter = Filter;
    Scanner.Recursive = Recursive;
    Scanner.Scan();
    ItemNames.clear();
    for (const std::string& path : Scanner.Files)
        ItemNames.push_back(GetItemName(path));
}

std::string TFolderChoiceOptions::GetItemName(const std::string& path) const {
    // This uses the first place DataFolder occurs anywhere in the path. With DataFolder "/d",
    // "/d/sub/a.json" gives "sub/a.json", and a path without "/d" comes back whole.
    const std::size_t at = DataFolder.empty() ? std::string::npos : path.find(DataFolder);
    if (at == std::string::npos)
        return path;
    return WithoutLeadingSeparators(path.substr(at + DataFolder.size()));
}

std::string TFolderChoiceOptions::GetItemPath(const std::string& name) const {
    // A name that already contains DataFolder counts as a full path. Otherwise it is joined with
    // one "/": "/d" and "/a.json" give "/d/a.json".
    if (!DataFolder.empty() && name.find(DataFolder) != std::string::npos)
        return name;
    const std::string relative = WithoutLeadingSeparators(name);
    return DataFolder.empty() || DataFolder.back() == '/' ? DataFolder + relative : DataFolder + "/" + relative;
}

std::string TFolderChoiceOptions::GetItemTitle(const std::string& path) const { return RemoveFileExt(GetItemName(path)); }

void TFolderChoiceOptions::ApplyItem(TSourceOptions& options, int index) {
    if (auto* file = dynamic_cast<TFileSourceOptions*>(&options)) {
        file->FileNameAsColumn = FileNameAsColumn;
        file->WithoutExt = WithoutExt;
    }
    // at() throws std::out_of_range for an index outside the current scan.
    options.SetSourceItem(GetItemPath(Scanner.Files.at(static_cast<std::size_t>(index))));
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
    // The name is turned into a full path before the search, so both names and full paths are
    // found. The result is -1 when the file is not in the scan.
    const auto it = std::find(Scanner.Files.begin(), Scanner.Files.end(), GetItemPath(name));
    return it == Scanner.Files.end() ? -1 : static_cast<int>(it - Scanner.Files.begin());
}

std::string TFolderChoiceOptions::GetMissingSourceText() const {
    std::error_code error;
    if (DataFolder.empty() || !fs::is_directory(DataFolder, error))
        return "Data folder not found: " + DataFolder;
    // Opening an iterator tests whether the folder can be read. No error gives the empty text.
    const fs::directory_iterator probe(DataFolder, error);
    return error ? "Data folder cannot be read: " + DataFolder + ": " + error.message() : std::string();
}

std::vector<std::string> TFolderChoiceOptions::MoveConvertedFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> failures;
    if (!MoveFiles)
        return failures;
    for (const std::string& path : paths) {
        const std::string name = fs::path(path).filename().string();
        std::string target;
        bool moved = false;
        int reason = 0;
        // A file appearing between the choice of a name and the move takes the next name.
        for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
            // Each attempt asks for a fresh free name. Any failure other than EEXIST stops the
            // attempts, and there are at most 100 of them.
            target = (fs::path(MoveToFolder) / FreeFileName(MoveToFolder, name)).string();
            moved = MoveNoReplace(path, target);
            // errno is read right after the move, before the logging calls can change it.
            reason = errno;
            if (!moved && reason != EEXIST)
                break;
        }
        if (moved) {
            TLog::Global().Debug("Move file " + path + " to " + target);
        } else {
            // target is the last name tried.
            failures.push_back("Move file " + path + " to " + target + " failed: " + std::strerror(reason));
            TLog::Global().Error(failures.back());
        }
    }
    return failures;
}

} // namespace tarnwick
