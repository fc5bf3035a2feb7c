#pragma once
// Connection settings of the throwaway PostgreSQL server that scripts/pg.sh
// starts. Tests that need it call requireServer(), which skips the test when
// no server is configured (PGHOST/PGPORT unset), so the rest of the suite runs
// without one. CI always starts the server.
#include <string>

namespace tarnwick::test {

struct ServerSettings {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string database;
};

// The settings from PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE; empty host when unset.
ServerSettings serverSettings();
bool serverConfigured();

} // namespace tarnwick::test

#define TARNWICK_REQUIRE_SERVER()                                                     \
    do {                                                                              \
        if (!::tarnwick::test::serverConfigured())                                    \
            GTEST_SKIP() << "no PostgreSQL test server (run scripts/pg.sh start)";     \
    } while (0)
