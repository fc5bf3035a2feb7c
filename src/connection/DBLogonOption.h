#pragma once
// A logon option for a database connection: the Unicode switch (kept as text and
// passed to the connection unchanged; text is UTF-8 either way), the SSH tunnel
// switch and its settings.
#include "connection/LogonOption.h"
#include "connection/SSHConnectionOption.h"

#include <memory>

namespace tarnwick {

class TConnection;
class TLogonTunnel;

class TDBLogonOption : public TLogonOption {
public:
    TDBLogonOption() : SSHOption(std::make_unique<TSSHConnectionOption>()) {}

    std::string UseUnicode;
    bool UseSSH = false;
    std::unique_ptr<TSSHConnectionOption> SSHOption;

    // "Software\Ovelmark\" + short database name + "List".
    std::string GetRegistryKey() const override;
    std::string GetDBTypeName() const override { return GetDBType(); }
    // "DBType: %s, UseSSH: %s, UseUnicode: %s" (UseSSH as -1 or 0).
    std::string GetDescription() const override;

    virtual void AssignFromConnection(const TConnection& connection) = 0;
    virtual void AssignToConnection(TConnection& connection) const = 0;
    virtual std::string GetDBType() const = 0;
    // The tunnel may be null where a logon has none.
    virtual void AssignFrom(const TConnection& connection, const TLogonTunnel* tunnel);
    // Copies the tunnel settings (without opening the tunnel), then the connection's.
    virtual void AssignTo(TConnection& connection, TLogonTunnel* tunnel) const;
    virtual void InitConnection(TConnection& connection) { (void)connection; }
    virtual void AfterConnect(TConnection& connection) { (void)connection; }
    // user@server:port:database as the open connection uses them, without a trailing ":".
    virtual std::string GetLogonName(const TConnection& connection) const;

protected:
    void CheckStorablePasswords() const override;
    void LoadKeysFromRegistry(const TRegistry& registry) override;
    void SaveKeysToRegistry(TRegistry& registry) const override;
    void LoadKeysFromIniFile(const TIniFile& ini, const std::string& section) override;
    void SaveKeysToIniFile(TIniFile& ini, const std::string& section) const override;
};

} // namespace tarnwick
