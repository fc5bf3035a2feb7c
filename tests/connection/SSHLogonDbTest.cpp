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

#include <cstdlib>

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

    test::TempDir data;   // the known-hosts file starts empty here
};

TEST_F(SshLogonDb, TargetSectionConnectsThroughTheTunnel)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(ssh);
    data.write("Tarnwick/known_hosts", ssh->knownHostsLine + "\n");
    const std::string file = data.write("s.jif", Section(*ssh, ssh->password));
    TDBLogon logon("Postgres");
    ASSERT_TRUE(logon.LogonFromIniFile(file, "TargetDB"));
    EXPECT_EQ(logon.Connection().Execute("select 'through the tunnel'").Value(0, 0), "through the tunnel");
    EXPECT_EQ(logon.Connection().Server, "127.0.0.1");
    ASSERT_NE(logon.Tunnel(), nullptr);
    EXPECT_TRUE(logon.Tunnel()->IsOpen());
    EXPECT_EQ(logon.GetLogonName().find("@127.0.0.1:" + std::to_string(logon.Connection().Port) + ":"),
              test::serverSettings().user.size());
    logon.Disconnect();
    EXPECT_FALSE(logon.Tunnel()->IsOpen());
}

TEST_F(SshLogonDb, TunnelFailureIsTheSshStepOfTheLogonMessage)
{
    TARNWICK_REQUIRE_SERVER();
    TARNWICK_REQUIRE_SSHD(ssh);
    data.write("Tarnwick/known_hosts", ssh->knownHostsLine + "\n");
    const std::string file = data.write("s.jif", Section(*ssh, "not the ssh password"));
    TDBLogon logon("Postgres");
    try {
        logon.LogonFromIniFile(file, "TargetDB");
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
