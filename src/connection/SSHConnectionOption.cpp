/*
 * Moves a logon's SSH tunnel settings between these fields and three other places: a TLogonTunnel,
 * the logon's registry key and a section of an INI file. Each load sets every field, falling back
 * to port 22 and false flags where nothing is stored. Each save writes every field, always marks
 * the password as encrypted, and writes it encrypted only when it is to be saved.
 */
#include "connection/SSHConnectionOption.h"

#include "connection/LogonTunnel.h"
#include "connection/PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace tarnwick {
void TSSHConnectionOption::AssignFromTunnel(const TLogonTunnel& tunnel)
{
    // Only host, port, user and password travel to and from the tunnel; SSHSavePassword and
    // SSHPasswordEncrypted keep their values.
    const TTunnelSettings settings = tunnel.Settings();
    SSHHost = settings.Host;
    SSHPort = settings.Port;
    SSHUserName = settings.User;
    SSHPassword = settings.Password;
}

void TSSHConnectionOption::AssignToTunnel(TLogonTunnel& tunnel) const
{
    tunnel.SetSettings({SSHHost, SSHPort, SSHUserName, SSHPassword});
}

void TSSHConnectionOption::LoadFromRegistry(const TRegistry& registry)
{
    SSHHost = registry.ReadString("SSHHost");
    // Existence is checked first, so a key saved without these values loads as port 22 and false
    // flags, matching the INI defaults below.
    SSHPort = registry.ValueExists("SSHPort") ? registry.ReadInteger("SSHPort") : 22;
    SSHUserName = registry.ReadString("SSHUserName");
    SSHSavePassword = registry.ValueExists("SSHSavePassword") && registry.ReadBool("SSHSavePassword");
    SSHPasswordEncrypted = registry.ValueExists("SSHPasswordEncrypted") && registry.ReadBool("SSHPasswordEncrypted");
    SSHPassword = ReadStoredPassword(SSHPasswordEncrypted, registry.ReadString("SSHPassword"));
}

void TSSHConnectionOption::SaveToRegistry(TRegistry& registry) const
{
    registry.WriteString("SSHHost", SSHHost);
    registry.WriteInteger("SSHPort", SSHPort);
    registry.WriteString("SSHUserName", SSHUserName);
    registry.WriteBool("SSHSavePassword", SSHSavePassword);
    // The flag is written as true because the password value below is always either encrypted or
    // empty.
    registry.WriteBool("SSHPasswordEncrypted", true);
    // When the password is not to be saved, or is empty, an empty value is written, which replaces
    // any password stored before.
    registry.WriteString("SSHPassword",
                         SSHSavePassword && !SSHPassword.empty() ? EncryptPassword(SSHPassword) : std::string());
}

void TSSHConnectionOption::LoadFromIniFile(const TIniFile& ini, const std::string& section)
{
    SSHHost = ini.ReadString(section, "SSHHost", "");
    SSHPort = ini.ReadInteger(section, "SSHPort", 22);
    SSHUserName = ini.ReadString(section, "SSHUserName", "");
    SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
    SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
    SSHPassword = ReadStoredPassword(SSHPasswordEncrypted, ini.ReadString(section, "SSHPassword", ""));
}

void TSSHConnectionOption::SaveToIniFile(TIniFile& ini, const std::string& section) const
{
    ini.WriteString(section, "SSHHost", SSHHost);
    ini.WriteInteger(section, "SSHPort", SSHPort);
    ini.WriteString(section, "SSHUserName", SSHUserName);
    ini.WriteBool(section, "SSHSavePassword", SSHSavePassword);
    ini.WriteBool(section, "SSHPasswordEncrypted", true);
    ini.WriteString(section, "SSHPassword",
                    SSHSavePassword && !SSHPassword.empty() ? EncryptPassword(SSHPassword) : std::string());
}

} // namespace tarnwick
