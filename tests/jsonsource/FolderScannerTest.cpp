/*
 * Checks TFolderScanner, which Scan fills with the matching files of Folder (Files), their number
 * (Count) and FirstFile, after Folder, Filter and Recursive have been set. The cases cover exact
 * extension matching, recursive order, symbolic links that loop or lead out of the folder, and
 * WouldTake, which judges by the same rules a path that need not exist yet. Reset lets one scanner
 * scan again without keeping earlier results.
 */
#include "jsonsource/FolderScanner.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tarnwick {
namespace {

// Sorts only the range [from, to) and leaves the rest in scan order, because the order among one
// folder's own files is not fixed while its subfolders' files must follow them.
std::vector<std::string> Sorted(std::vector<std::string> files, std::size_t from, std::size_t to) {
    std::sort(files.begin() + static_cast<long>(from), files.begin() + static_cast<long>(to));
    return files;
}

TEST(FolderScanner, KeepsOnlyTheExactExtension) {
    test::TempDir dir;
    for (const char* name : {"a.json", "b.JSON", "c.json.bak", "d.txt", ".DS_Store", "noext"})
        dir.write(name, "{}");
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    };
    // *.json takes only the exact lower-case extension, not b.JSON or c.json.bak; * and *.* both
    // take every file, even one with no extension, but not the dot-file .DS_Store.
    const Case cases[] = {
        {"*.json", {"a.json"}},
        {"*.*", {"a.json", "b.JSON", "c.json.bak", "d.txt", "noext"}},
        {"*", {"a.json", "b.JSON", "c.json.bak", "d.txt", "noext"}},
        {"a*.json", {"a.json"}},
    };
    for (const Case& c : cases) {
        TFolderScanner scanner;
        scanner.Folder = dir.path() + "/";
        scanner.Filter = c.filter;
        scanner.Scan();
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(dir.path() + "/" + name);
        std::sort(scanner.Files.begin(), scanner.Files.end());
        EXPECT_EQ(scanner.Files, expected) << c.filter;
        EXPECT_EQ(scanner.Count, static_cast<int>(expected.size()));
    }
}

TEST(FolderScanner, RecursiveListsAFoldersFilesBeforeItsSubFoldersAndSkipsEmptyFirstFile) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("sub/deeper"));
    // The empty file is listed and counted, yet FirstFile is b.json, so FirstFile passes over
    // empty files.
    dir.write("empty.json", "");
    dir.write("b.json", "{}");
    dir.write("sub/c.json", "{}");
    dir.write("sub/deeper/d.json", "{}");
    TFolderScanner scanner;
    scanner.Folder = dir.path() + "/";
    scanner.Filter = "*.json";
    scanner.Recursive = true;
    scanner.Scan();
    const std::string root = dir.path() + "/";
    // The two root files come first in either order, then the file of sub, then the file of
    // deeper.
    EXPECT_EQ(Sorted(scanner.Files, 0, 2),
              (std::vector<std::string>{root + "b.json", root + "empty.json", root + "sub/c.json",
                                        root + "sub/deeper/d.json"}));
    EXPECT_EQ(scanner.Count, 4);
    EXPECT_EQ(scanner.FirstFile, root + "b.json");

    scanner.Reset();
    scanner.Recursive = false;
    scanner.Folder = root + "sub/";
    scanner.Scan();
    EXPECT_EQ(scanner.Files, std::vector<std::string>{root + "sub/c.json"});
}

TEST(FolderScanner, LinksNeverLoopAndNeverLeaveTheFolder) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string root = dir.file("set") + "/";
    dir.write("set/a.json", "{}");
    dir.write("set/sub/b.json", "{}");
    dir.write("outside/c.json", "{}");
    // self and sub/up loop back, again is a second name for sub, out and c.json lead outside set,
    // inside.json points to a file within set, and dangling.json points to nothing.
    fs::create_directory_symlink(".", root + "self");
    fs::create_directory_symlink("..", root + "sub/up");
    fs::create_directory_symlink("sub", root + "again");
    fs::create_directory_symlink(dir.file("outside"), root + "out");
    fs::create_symlink(dir.file("outside/c.json"), root + "c.json");
    fs::create_symlink("a.json", root + "inside.json");
    fs::create_symlink(root + "missing.json", root + "dangling.json");
    TFolderScanner scanner;
    scanner.Folder = root;
    scanner.Filter = "*.json";
    scanner.Recursive = true;
    scanner.Scan();
    std::vector<std::string> names;
    for (const std::string& file : scanner.Files)
        names.push_back(file.substr(root.size()));
    std::sort(names.begin(), names.end());
    // Each folder once (through whichever name came first); a link inside the folder is a file of it.
    ASSERT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], "a.json");
    // Which of the two names of sub gets scanned depends on directory order.
    EXPECT_TRUE(names[1] == "again/b.json" || names[1] == "sub/b.json") << names[1];
    EXPECT_EQ(names[2], "inside.json");
}

TEST(FolderScanner, WouldTakeAFileThatDoesNotExistYet) {
    test::TempDir dir;
    dir.write("set/sub/x.txt", "");
    TFolderScanner scanner;
    scanner.Folder = dir.file("set") + "/";
    scanner.Filter = "*.json";
    // Paths are normalised first, so set/./sub/../new.json counts as set/new.json; a subfolder's
    // file is taken only when Recursive is set, and set.json, beside the folder, is not inside it.
    const std::pair<std::string, bool> cases[] = {
        {dir.file("set/new.json"), true},         {dir.file("set/./sub/../new.json"), true},
        {dir.file("set/new.log"), false},         {dir.file("set/sub/new.json"), false},
        {dir.file("other/new.json"), false},      {dir.file("set.json"), false},
    };
    for (const auto& [path, taken] : cases)
        EXPECT_EQ(scanner.WouldTake(path), taken) << path;
    scanner.Recursive = true;
    EXPECT_TRUE(scanner.WouldTake(dir.file("set/sub/new.json")));
}

} // namespace
} // namespace tarnwick
