// A logon from a "TargetDB" section that asks for the SSH tunnel: the real
// tunnel to the test sshd, forwarding to the PostgreSQL test server.
#include "SshServer.h"
#include "connection/DBLogon.h"
#include "connection/LogonSSHTunnel.h"
#include "connection/PasswordCipher.h"
#include "platform/Exception.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

class SshLogonDb : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", data.path().c_str(), 1); }

    std::string Section(const test::SshServer& ssh, const std::string& sshPassword) const
    {
        const test::ServerSettings db = test::serverSettings();
        return "[TargetDB]\nPasswordEncrypted=1\nPassword=" + EncryptPassword(db.password)
               + "\nUseSSH=1\nSSHHost=" + ssh.host + "\nSSHPort=" + std::to_string(ssh.port)
               + "\nSSHUserName=" + ssh.user + "\nSSHPasswordEncrypted=1\nSSHPassword=" + EncryptPassword(sshPassword)
               + "\nServer=database.seen.from.ssh\nPort=" + db.port + "\nUsername=" + db.user
               + "\nDatabase=" + db.database + "\n";
    }

    // Logs on from a "TargetDB" section, the SSH server's key trusted.
    bool LogonThroughTunnel(TDBLogon& logon, const test::SshServer& ssh, const std::string& sshPassword)
    {
        data.write("Tarnwick/known_hosts", ssh.knownHostsLine + "\n");
        return logon.LogonFromIniFile(data.write("s.jif", Section(ssh, sshPassword)), "TargetDB");
    }

    test::TempDir data;   // the known-hosts file starts empty here
};

TEST_F(SshLogonDb, TargetSectionConnectsThroughTheTunnel)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(ssh);
    TDBLogon logon("Postgres");
    ASSERT_TRUE(LogonThroughTunnel(logon, *ssh, ssh->password));
    EXPECT_EQ(logon.Connection().Execute("select 'through the tunnel'").Value(0, 0), "through the tunnel");
    // The tunnel's private socket, in a folder only the user may enter.
    const std::string folder = logon.Connection().Server;
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    ASSERT_NE(logon.Tunnel(), nullptr);
    EXPECT_TRUE(logon.Tunnel()->IsOpen());
    EXPECT_EQ(logon.GetLogonName(), test::serverSettings().user + "@database.seen.from.ssh:"
                                        + test::serverSettings().port + ":" + test::serverSettings().database);
    logon.Disconnect();
    EXPECT_FALSE(logon.Tunnel()->IsOpen());
    EXPECT_NE(stat(folder.c_str(), &info), 0) << "the socket's folder is removed";
}

TEST_F(SshLogonDb, AStopReachesTheServerThroughTheTunnel)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(ssh);
    TDBLogon logon("Postgres");
    ASSERT_TRUE(LogonThroughTunnel(logon, *ssh, ssh->password));
    // The cancel request is a connection of its own to the tunnel's socket;
    // sent again until the statement is running.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done) {
            logon.Connection().Cancel();
            usleep(100000);
        }
    });
    std::string message = "(not stopped)";
    try {
        logon.Connection().Execute("select pg_sleep(60)");
    } catch (const Exception& e) {
        message = e.message();
    }
    done = true;
    stopper.join();
    EXPECT_NE(message.find("canceling statement due to user request"), std::string::npos) << message;
}

TEST_F(SshLogonDb, TunnelFailureIsTheSshStepOfTheLogonMessage)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(ssh);
    TDBLogon logon("Postgres");
    try {
        LogonThroughTunnel(logon, *ssh, "not the ssh password");
        FAIL();
    } catch (const Exception& e) {
        const std::string prefix =
            "Can not via ini login database " + test::serverSettings().database + ". At SSH connect: ";
        EXPECT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
        EXPECT_EQ(e.message().find("not the ssh password"), std::string::npos);
    }
    EXPECT_FALSE(logon.IsConnected());
}

} // namespace
} // namespace tarnwick
