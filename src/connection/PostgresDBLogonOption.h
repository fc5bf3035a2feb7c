#pragma once
// The PostgreSQL logon: user, server, database and port. A field left empty is
// left to the libpq environment (PGHOST, PGPORT, PGUSER, PGDATABASE,
// PGPASSWORD, ~/.pgpass) when connecting.
#include "connection/DBLogonOption.h"

namespace tarnwick {

class TPostgresDBLogonOption : public TDBLogonOption {
public:
    std::string Username;
    std::string Server;
    std::string Database;
    std::string Port;   // decimal text; where a number is needed, other text counts as 5432

    std::string GetDBType() const override { return "PostgreSQL"; }
    // Username, Password, Server and Port must be given; the first missing one
    // sets ErrorMessage.
    bool Check() override;
    void LoadFromParams(const std::vector<std::string>& params) override;
    std::string GetCmdLineParams(bool maskPassword = false) const override;
    void AssignFromConnection(const TConnection& connection) override;
    void AssignToConnection(TConnection& connection) const override;
    // Logs the server and client encodings; a failure here is logged, never raised.
    void AfterConnect(TConnection& connection) override;

    // The port as a number: 0 when empty (libpq's environment decides), 5432 when not a number.
    int PortNumber() const;

protected:
    void LoadKeysFromRegistry(const TRegistry& registry) override;
    void SaveKeysToRegistry(TRegistry& registry) const override;
    void LoadKeysFromIniFile(const TIniFile& ini, const std::string& section) override;
    void SaveKeysToIniFile(TIniFile& ini, const std::string& section) const override;
};

} // namespace tarnwick
