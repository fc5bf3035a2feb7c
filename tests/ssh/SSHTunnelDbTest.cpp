// Database connections through the tunnel: the test sshd forwards to the real
// PostgreSQL test server, reached with libpq at the tunnel's socket.
#include "SshTestSupport.h"

#include "PgClient.h"
#include "log/Log.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace tarnwick::test {
namespace {

Conn connectThrough(const TSSHConnection& tunnel) { return pgConnect(tunnel.LocalHost, std::to_string(tunnel.LocalPort)); }

// The one row of the query sent last on conn.
std::string waitValue(PGconn* conn)
{
    std::string value = "(no row)";
    while (PGresult* raw = PQgetResult(conn)) {
        Result result(raw);
        if (PQresultStatus(raw) == PGRES_TUPLES_OK && PQntuples(raw) == 1)
            value.assign(PQgetvalue(raw, 0, 0), static_cast<size_t>(PQgetlength(raw, 0, 0)));
        else if (PQresultStatus(raw) != PGRES_TUPLES_OK)
            value = std::string("(error) ") + PQresultErrorMessage(raw);
    }
    return value;
}

class SshTunnelDb : public SshTest {
protected:
    static int DatabasePort() { return std::stoi(serverSettings().port); }
};

TEST_F(SshTunnelDb, PasswordTunnelCarriesSeveralDatabaseConnectionsAtOnce)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(server);
    RecordingPrompt ok(true);
    auto tunnel = Tunnel(*server, DatabasePort());
    tunnel->SetHostKeyPrompt(&ok);
    const int threads = threadCount();
    tunnel->Connect();
    ASSERT_TRUE(tunnel->IsOpen());
    const std::string socket = SocketPath(*tunnel);

    Conn download = connectThrough(*tunnel);
    Conn upload = connectThrough(*tunnel);
    Conn small = connectThrough(*tunnel);
    ASSERT_EQ(PQstatus(small.get()), CONNECTION_OK);
    EXPECT_EQ(pgValue(small.get(), "select inet_server_port()"), std::to_string(DatabasePort()));

    // All three are in flight together; the two big ones exceed every window
    // and socket buffer on the way, in each direction.
    std::string sent(1000000, 'x');
    for (size_t i = 0; i < sent.size(); i += 997)
        sent[i] = static_cast<char>('a' + i % 26);
    const char* parameters[] = {sent.c_str()};
    ASSERT_TRUE(PQsendQuery(download.get(),
                            "select string_agg(lpad(i::text, 8, '0'), '') from generate_series(1, 200000) i"));
    ASSERT_TRUE(PQsendQueryParams(upload.get(), "select $1::text", 1, nullptr, parameters, nullptr, nullptr, 0));
    ASSERT_TRUE(PQsendQuery(small.get(), "select current_user"));

    EXPECT_EQ(waitValue(small.get()), serverSettings().user);
    EXPECT_EQ(waitValue(upload.get()), sent);
    const std::string numbers = waitValue(download.get());
    ASSERT_EQ(numbers.size(), 1600000u);
    EXPECT_EQ(numbers.substr(0, 16), "0000000100000002");
    EXPECT_EQ(numbers.substr(numbers.size() - 8), "00200000");

    // Disconnect ends the forwarding and every connection it carried.
    tunnel->Disconnect();
    EXPECT_FALSE(tunnel->IsOpen());
    EXPECT_EQ(threadCount(), threads);
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_THAT(pgValue(small.get(), "select 1"), ::testing::StartsWith("(error)"));

    // The log tells what the tunnel did, and never the password.
    const std::string log = TDebugHelper::GetLogText();
    EXPECT_THAT(log, ::testing::HasSubstr("TSSHConnection.Connect forwarding " + socket + " to "));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(server->password)));
}

TEST_F(SshTunnelDb, KeyTunnelRunsAQuery)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    auto tunnel = Tunnel(*server, DatabasePort());
    tunnel->Authentication = "PublicKey";
    tunnel->Password.clear();
    tunnel->KeyFolder = server->keyFolder;
    tunnel->Connect();
    Conn conn = connectThrough(*tunnel);
    EXPECT_EQ(pgValue(conn.get(), "select current_database()"), serverSettings().database);
}

} // namespace
} // namespace tarnwick::test
