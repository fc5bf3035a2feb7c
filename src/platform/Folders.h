#pragma once
// Per-user folders that stand in for the Windows shell's special folders.
#include <string>

namespace tarnwick::platform {

// Each folder under the home folder throws Exception when there is no home folder.
// $XDG_DATA_HOME or ~/.local/share, without a trailing separator.
std::string appDataRoot();
// $XDG_CONFIG_HOME or ~/.config, without a trailing separator.
std::string configRoot();
// $XDG_DOCUMENTS_DIR or ~/Documents, without a trailing separator.
std::string documentsFolder();
// Creates the folder and its parents; returns false when that is not possible.
bool makeFolders(const std::string& path);

} // namespace tarnwick::platform
