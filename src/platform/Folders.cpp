#include "platform/Folders.h"

#include "platform/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

// A folder everybody may write to is no place for one user's settings and
// passwords: without a home folder there is none to use.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    throw Exception("No home folder: HOME is not set and the user has none in the password database.");
}

std::string fromEnvOr(const char* variable, const std::string& underHome)
{
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    return homeFolder() + "/" + underHome;
}

} // namespace

std::string appDataRoot() { return fromEnvOr("XDG_DATA_HOME", ".local/share"); }
std::string configRoot() { return fromEnvOr("XDG_CONFIG_HOME", ".config"); }
std::string documentsFolder() { return fromEnvOr("XDG_DOCUMENTS_DIR", "Documents"); }

bool makeFolders(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

} // namespace tarnwick::platform
