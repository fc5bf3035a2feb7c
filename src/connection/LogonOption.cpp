/*
 * Stores and restores the password part of a logon option in the registry file and in INI
 * sections, under keys built from the type's registry key and the logon name. Saving first checks
 * the passwords, then restricts the file to its owner, then lets each class write its keys after
 * its parent's. Passwords are written encrypted or as empty text.
 */
#include "connection/LogonOption.h"

#include "connection/PasswordCipher.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace tarnwick {

void RestrictFileToOwner(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    if (path.has_parent_path()) {
        std::error_code ec;
        // Errors creating the folder are ignored here; a missing folder then makes the open below
        // fail.
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    // Without O_TRUNC the existing contents are kept, and the 0600 mode applies only to a file
    // created here.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception("Unable to write to " + fileName);
    struct stat info {};
    // Only the owner bits are kept: 0644 becomes 0600 and 0755 becomes 0700.
    const bool ok = ::fstat(fd, &info) == 0 && ::fchmod(fd, info.st_mode & 0700) == 0;
    ::close(fd);
    if (!ok)
        throw Exception("Unable to restrict access to " + fileName);
}

TRegistry TLogonOption::OpenRegistry() const
{
    return RegistryFileName.empty() ? TRegistry() : TRegistry(RegistryFileName);
}

std::string TLogonOption::GetLogonKey(const std::string& name) const
{
    // For example, the logon "srv\inst" under "...PostgresList" becomes
    // "...PostgresList\srv//inst", since a backslash would start a subkey.
    return GetRegistryKey() + "\\" + EncodeLogonName(name);
}

std::string TLogonOption::EncodeLogonName(const std::string& name) { return ReplaceAllText(name, "\\", "//"); }

std::string TLogonOption::DecodeLogonName(const std::string& text)
{
    // Both "//" and "_$slash$_" are turned back into a backslash.
    return ReplaceAllText(ReplaceAllText(text, "//", "\\"), "_$slash$_", "\\");
}

std::vector<std::string> TLogonOption::GetLogonNames() const
{
    TRegistry registry = OpenRegistry();
    std::vector<std::string> names;
    // The key is opened without being created, so a missing key gives an empty list.
    if (!registry.OpenKey(GetRegistryKey(), false))
        return names;
    for (const std::string& key : registry.GetKeyNames()) {
        if (key != "LastTime")
            names.push_back(DecodeLogonName(key));
    }
    return names;
}

std::string TLogonOption::ReadLastLogonName(const std::string& role) const
{
    TRegistry registry = OpenRegistry();
    if (!registry.OpenKey(GetRegistryKey(), false))
        return {};
    // For example, the role "Target" reads "LastTargetServer", and an empty role reads
    // "LastServer".
    return registry.ReadString("Last" + role + "Server");
}

void TLogonOption::WriteLastLogonName(const std::string& name, const std::string& role)
{
    TRegistry registry = OpenRegistry();
    registry.OpenKey(GetRegistryKey(), true);
    registry.WriteString("Last" + role + "Server", name);
}

void TLogonOption::CheckStorablePasswords() const
{
    if (!CanEncryptPassword(Password))
        throw Exception("The password holds characters above U+00FF, which cannot be stored encrypted.");
}

void TLogonOption::LoadFromRegistry(const std::string& name)
{
    TRegistry registry = OpenRegistry();
    registry.OpenKey(GetLogonKey(name), true);
    LoadKeysFromRegistry(registry);
}

void TLogonOption::SaveToRegistry(const std::string& name)
{
    // The check runs before the file is touched, so an unstorable password causes nothing to be
    // written.
    CheckStorablePasswords();
    TRegistry registry = OpenRegistry();
    RestrictFileToOwner(registry.FileName());
    registry.OpenKey(GetLogonKey(name), true);
    SaveKeysToRegistry(registry);
}

void TLogonOption::LoadFromIniFile(const std::string& fileName, const std::string& section)
{
    // A relative file name is resolved against the current directory first.
    const TMyIniFile ini(std::filesystem::absolute(fileName).string());
    LoadKeysFromIniFile(ini, section);
}

void TLogonOption::SaveToIniFile(const std::string& fileName, const std::string& section)
{
    CheckStorablePasswords();
    RestrictFileToOwner(fileName);
    TIniFile ini(fileName);
    SaveKeysToIniFile(ini, section);
}

void TLogonOption::LoadKeysFromRegistry(const TRegistry& registry)
{
    SavePassword = registry.ValueExists("Save Password") && registry.ReadBool("Save Password");
    PasswordEncrypted = registry.ValueExists("PasswordEncrypted") && registry.ReadBool("PasswordEncrypted");
    // PasswordEncrypted, read just before, decides how the stored text is turned back into the
    // plain password.
    Password = ReadStoredPassword(PasswordEncrypted, registry.ReadString("Password"));
}

void TLogonOption::SaveKeysToRegistry(TRegistry& registry) const
{
    registry.WriteBool("Save Password", SavePassword);
    // This is always true because the password is written only in encrypted form. With
    // SavePassword off or an empty password, an empty text replaces any stored password.
    registry.WriteBool("PasswordEncrypted", true);
    registry.WriteString("Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : std::string());
}

void TLogonOption::LoadKeysFromIniFile(const TIniFile& ini, const std::string& section)
{
    // The INI key is "SavePassword", without the space the registry key has.
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = ReadStoredPassword(PasswordEncrypted, ini.ReadString(section, "Password", ""));
}

void TLogonOption::SaveKeysToIniFile(TIniFile& ini, const std::string& section) const
{
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    ini.WriteString(section, "Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : std::string());
}

} // namespace tarnwick
