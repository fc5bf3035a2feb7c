/*
 * Adds the Unicode and SSH switches to the base logon option. It stores them in the registry and
 * in INI files after the parent's keys, and loads or saves the SSH settings only while UseSSH is
 * set. AssignTo and AssignFrom move settings between the option, the connection and the tunnel,
 * handling the tunnel first.
 */
#include "connection/DBLogonOption.h"

#include "connection/BoolText.h"
#include "connection/Connection.h"
#include "connection/LogonTunnel.h"
#include "connection/PasswordCipher.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace tarnwick {

std::string TDBLogonOption::GetRegistryKey() const
{
    const std::string type = GetDBType();
    // For example, "PostgreSQL" gives "...PostgresList"; any type other than the two mapped ones
    // is used as it is.
    const std::string shortName = type == "PostgreSQL" ? "Postgres" : type == "SQL Server" ? "SqlServer" : type;
    return "Software\\Ovelmark\\" + shortName + "List";
}

std::string TDBLogonOption::GetDescription() const
{
    return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::AssignFrom(const TConnection& connection, const TLogonTunnel* tunnel)
{
    // UseSSH follows whether the tunnel is open, but the tunnel's settings are copied even from a
    // closed one.
    UseSSH = tunnel && tunnel->IsOpen();
    if (tunnel)
        SSHOption->AssignFromTunnel(*tunnel);
    AssignFromConnection(connection);
}

void TDBLogonOption::AssignTo(TConnection& connection, TLogonTunnel* tunnel) const
{
    if (tunnel)
        SSHOption->AssignToTunnel(*tunnel);
    AssignToConnection(connection);
}

std::string TDBLogonOption::GetLogonName(const TConnection& connection) const
{
    return ConnectionLogonName(connection);
}

void TDBLogonOption::CheckStorablePasswords() const
{
    TLogonOption::CheckStorablePasswords();
    // The SSH password is checked only when it will be stored, that is, when UseSSH is set.
    if (UseSSH && !CanEncryptPassword(SSHOption->SSHPassword))
        throw Exception("The SSH password holds characters above U+00FF, which cannot be stored encrypted.");
}

void TDBLogonOption::LoadKeysFromRegistry(const TRegistry& registry)
{
    TLogonOption::LoadKeysFromRegistry(registry);
    // A missing value reads as false, and UseUnicode is normalized to the text that BoolToStr
    // gives.
    UseUnicode = BoolToStr(registry.ValueExists("UseUnicode") && registry.ReadBool("UseUnicode"));
    UseSSH = registry.ValueExists("UseSSH") && registry.ReadBool("UseSSH");
    // When UseSSH is off, the SSH settings keep whatever values they held before loading.
    if (UseSSH)
        SSHOption->LoadFromRegistry(registry);
}

void TDBLogonOption::SaveKeysToRegistry(TRegistry& registry) const
{
    TLogonOption::SaveKeysToRegistry(registry);
    // UseUnicode text that StrToBoolDef cannot read is stored as false.
    registry.WriteBool("UseUnicode", StrToBoolDef(UseUnicode, false));
    registry.WriteBool("UseSSH", UseSSH);
    if (UseSSH)
        SSHOption->SaveToRegistry(registry);
}

void TDBLogonOption::LoadKeysFromIniFile(const TIniFile& ini, const std::string& section)
{
    TLogonOption::LoadKeysFromIniFile(ini, section);
    UseUnicode = BoolToStr(ini.ReadBool(section, "UseUnicode", false));
    UseSSH = ini.ReadBool(section, "UseSSH", false);
    if (UseSSH)
        SSHOption->LoadFromIniFile(ini, section);
}

void TDBLogonOption::SaveKeysToIniFile(TIniFile& ini, const std::string& section) const
{
    TLogonOption::SaveKeysToIniFile(ini, section);
    ini.WriteBool(section, "UseUnicode", StrToBoolDef(UseUnicode, false));
    ini.WriteBool(section, "UseSSH", UseSSH);
    // Only the INI section records the database type; the registry key already contains it.
    ini.WriteString(section, "DBType", GetDBType());
    if (UseSSH)
        SSHOption->SaveToIniFile(ini, section);
}

} // namespace tarnwick
