#pragma once
// Plain libpq for the tunnel tests, so that what they check on the database
// does not go through the program's own connection code.
#include "support/TestServer.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test {

struct PgFree {
    void operator()(PGconn* c) const { PQfinish(c); }
    void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, PgFree>;
using Result = std::unique_ptr<PGresult, PgFree>;
using Rows = std::vector<std::vector<std::string>>;

// The test database at host:port, as the test server's user.
inline Conn pgConnect(const std::string& host, const std::string& port)
{
    const ServerSettings db = serverSettings();
    const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char* values[] = {host.c_str(), port.c_str(), db.user.c_str(), db.password.c_str(), db.database.c_str(), "20",
                            nullptr};
    Conn conn(PQconnectdbParams(keys, values, 0));
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    return conn;
}

// Every row of a query, NULL as "<NULL>"; one row holding the error when it fails.
inline Rows pgRows(PGconn* conn, const std::string& sql)
{
    Result result(PQexec(conn, sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return {{std::string("(error) ") + PQerrorMessage(conn)}};
    Rows rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        rows.emplace_back();
        for (int c = 0; c < PQnfields(result.get()); ++c)
            rows.back().push_back(PQgetisnull(result.get(), r, c) ? "<NULL>" : PQgetvalue(result.get(), r, c));
    }
    return rows;
}

// The first value of a query's first row, or its error.
inline std::string pgValue(PGconn* conn, const std::string& sql)
{
    const Rows rows = pgRows(conn, sql);
    return rows.empty() || rows[0].empty() ? "(no row)" : rows[0][0];
}

} // namespace tarnwick::test
