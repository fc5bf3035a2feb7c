/*
 * Builds a TConnection from the environment's server settings and opens it before handing it back.
 * An unset or non-numeric PGPORT gives port 0 through atoi.
 */
#include "support/TestConnection.h"

#include "support/TestServer.h"

#include <cstdlib>

namespace tarnwick::test {

TConnection OpenTestConnection()
{
    const ServerSettings server = serverSettings();
    TConnection connection;
    connection.Server = server.host;
    connection.Port = std::atoi(server.port.c_str());
    connection.Username = server.user;
    connection.Password = server.password;
    connection.Database = server.database;
    connection.Open();
    return connection;
}

} // namespace tarnwick::test
