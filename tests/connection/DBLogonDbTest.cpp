#include "connection/DBLogon.h"
#include "connection/PasswordCipher.h"
#include "connection/PostgresDBLogonOption.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace tarnwick {
namespace {

// A password that differs from the real one, so the tests can search messages and the log for it
// and show it was masked or left out.
const char* const kWrongPassword = "Wr0ng-S3cret!";

// Stands in for the SSH tunnel: "forwards" by handing back the real server's
// port, which is on 127.0.0.1 already.
class FakeTunnel : public TLogonTunnel {
public:
    // forwardTo is the real server's port; Open hands it back in place of a forwarded local port.
    explicit FakeTunnel(int forwardTo) : forwardTo_(forwardTo) {}
    TTunnelSettings Settings() const override { return settings; }
    void SetSettings(const TTunnelSettings& s) override { settings = s; }
    // Throws before recording anything when failure is set, so a failed open leaves destPortSeen,
    // opens and open unchanged; otherwise it records the port the logon asked to reach and counts
    // the open.
    TTunnelEndpoint Open(int destPort) override
    {
        if (!failure.empty())
            throw Exception(failure);
        destPortSeen = destPort;
        open = true;
        ++opens;
        return {"127.0.0.1", forwardTo_};
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }

    // Public so tests can read what the logon passed in, and set failure to make the next Open
    // throw with that text.
    TTunnelSettings settings;
    std::string failure;
    int destPortSeen = 0;
    // Counts successful opens only; the tunnel test uses it to show that a logon from parameters
    // did not open the tunnel again.
    int opens = 0;
    bool open = false;

private:
    int forwardTo_;
};

class DBLogonDb : public ::testing::Test {
protected:
    // TearDown removes the appender again, so this fixture member is not left registered in the
    // global log once the fixture is gone.
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        server = test::serverSettings();
        TLog::Global().AddAppender(&log);
    }
    void TearDown() override { TLog::Global().RemoveAppender(&log); }

    // Builds key=value parameters with the given password and port; x.jif is never written, so
    // nothing in the logon may depend on reading it.
    std::vector<std::string> Params(const std::string& password, const std::string& port) const
    {
        return {"session=x.jif", "server=" + server.host, "port=" + port, "username=" + server.user,
                "password=" + password, "database=" + server.database};
    }

    // Returns the message of the exception a failed logon throws, or "no failure" when it
    // succeeds, so expectations on the text fail with something readable.
    std::string Failure(TDBLogon& logon, const std::vector<std::string>& params)
    {
        try {
            logon.LogonFromParams(params);
        } catch (const Exception& e) {
            return e.message();
        }
        return "no failure";
    }

    // Builds a TargetDB section whose password is stored through EncryptPassword. With useSSH,
    // Server is a name used only for the logon name, and the SSH host, port and user are the
    // values the tunnel test expects in the tunnel's settings; without it Server is the real host
    // and the SSH keys are present but unused.
    std::string TargetSection(const std::string& password, bool useSSH = false) const
    {
        return "[Load]\nConvertType=JsonToTable\n[TargetDB]\nPasswordEncrypted=1\nPassword="
               + EncryptPassword(password) + "\nUseWcmioau=6\nTdjFZS=" + (useSSH ? "1" : "0")
               + "\nSSHHost=jump.example\nSSHPort=2222\nSSHUserName=tunnel\n"
               + "Server=" + (useSSH ? std::string("db.behind.jump") : server.host) + "\nPort=" + server.port
               + "\nUsername=" + server.user + "\nDatabase=" + server.database + "\n";
    }

    test::ServerSettings server;
    TMemoryLogAppender log;
    test::TempDir dir;
};

// The logon name joins user@host:port:database, and CheckConnection must reopen a connection
// closed behind the logon's back.
TEST_F(DBLogonDb, LogonFromParamsAndTheConnectionTest)
{
    TDBLogon logon("Postgres");
    EXPECT_TRUE(logon.LogonFromParams(Params(server.password, server.port)));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_EQ(logon.GetLogonName(), server.user + "@" + server.host + ":" + server.port + ":" + server.database);
    EXPECT_TRUE(logon.CheckConnection("select now()"));
    logon.Connection().Close();
    EXPECT_TRUE(logon.CheckConnection("select now()"));   // reopened once
    logon.Disconnect();
    EXPECT_FALSE(logon.IsConnected());
    // Text is UTF-8 even with the Unicode switch off.
    EXPECT_NE(log.GetText().find("client encoding UTF8."), std::string::npos);
}

// Both failures must start with the cmd-login prefix and carry the server's own reason; afterwards
// the logon stays disconnected and keeps a last error, while neither that error nor the log holds
// the wrong password, which the log shows as asterisks.
TEST_F(DBLogonDb, WrongPasswordAndMissingServerGiveTheLogonMessages)
{
    TDBLogon logon("Postgres");
    const std::string prefix = "Can not via cmd login database " + server.database + ". ";
    const std::string wrong = Failure(logon, Params(kWrongPassword, server.port));
    EXPECT_EQ(wrong.rfind(prefix, 0), 0u) << wrong;
    EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
    // Port 1 is expected to have no listener, so the connect is refused.
    const std::string missing = Failure(logon, Params(server.password, "1"));
    EXPECT_EQ(missing.rfind(prefix, 0), 0u) << missing;
    EXPECT_NE(missing.find("Connection refused"), std::string::npos) << missing;
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_FALSE(logon.CheckConnection("select now()"));
    EXPECT_FALSE(logon.LastError().empty());
    EXPECT_EQ(logon.LastError().find(kWrongPassword), std::string::npos);
    EXPECT_EQ(log.GetText().find(kWrongPassword), std::string::npos) << log.GetText();
    EXPECT_NE(log.GetText().find("postgres_password=\"******\""), std::string::npos);
}

// The ini logon must decrypt the stored password to connect; with a wrong one the message uses the
// ini prefix and still hides the password.
TEST_F(DBLogonDb, LogonFromTheTargetSectionWithAnEncryptedPassword)
{
    const std::string good = dir.write("good.jif", TargetSection(server.password));
    TDBLogon logon("Postgres");
    EXPECT_TRUE(logon.LogonFromIniFile(good, "TargetDB"));
    EXPECT_EQ(logon.Connection().Execute("select current_user").Value(0, 0), server.user);

    const std::string bad = dir.write("bad.jif", TargetSection(kWrongPassword));
    TDBLogon other("Postgres");
    try {
        other.LogonFromIniFile(bad, "TargetDB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().rfind("Can not via ini login database " + server.database + ". ", 0), 0u);
        EXPECT_EQ(e.message().find(kWrongPassword), std::string::npos);
    }
    EXPECT_EQ(log.GetText().find(kWrongPassword), std::string::npos);
}

TEST_F(DBLogonDb, TargetSectionThroughTheTunnel)
{
    const std::string file = dir.write("ssh.jif", TargetSection(server.password, true));
    auto tunnel = std::make_unique<FakeTunnel>(std::stoi(server.port));
    // Takes a reference before the unique_ptr moves into the logon, which then owns the tunnel;
    // the reference stays valid as long as logon lives.
    FakeTunnel& fake = *tunnel;
    TDBLogon logon("Postgres", std::move(tunnel));
    EXPECT_TRUE(logon.LogonFromIniFile(file, "TargetDB"));
    EXPECT_EQ(fake.settings.Host, "jump.example");
    EXPECT_EQ(fake.settings.Port, 2222);
    EXPECT_EQ(fake.settings.User, "tunnel");
    EXPECT_EQ(fake.destPortSeen, std::stoi(server.port));   // the database port on the SSH host's side
    EXPECT_EQ(logon.Connection().Server, "127.0.0.1");
    // Named after the server the logon asked for, not after where the tunnel let it in.
    EXPECT_EQ(logon.GetLogonName(), server.user + "@db.behind.jump:" + server.port + ":" + server.database);
    logon.Disconnect();
    EXPECT_FALSE(fake.IsOpen());

    // Parameters never go through the tunnel, even when the option had one.
    EXPECT_TRUE(logon.LogonFromParams(Params(server.password, server.port)));
    // Still the single open made by the ini logon above.
    EXPECT_EQ(fake.opens, 1);

    // With the tunnel failing, the ini logon's message ends with the tunnel's own text after "At
    // SSH connect: ".
    fake.failure = "host key refused";
    try {
        logon.LogonFromIniFile(file, "TargetDB");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can not via ini login database " + server.database
                                   + ". At SSH connect: host key refused");
    }
}

// LogonTargetDB takes the command-line parameters when they hold logon values, falls back to the
// session file's TargetDB section when only session= is given, and throws when neither has
// anything.
TEST_F(DBLogonDb, CommandLineChoosesParametersThenTheSessionFile)
{
    TDBLogon logon("Postgres");
    const std::string session = dir.write("s.jif", TargetSection(server.password));
    // Only the database named: everything else comes from the libpq environment.
    EXPECT_TRUE(LogonTargetDB(logon, {"session=s.jif", "Database=" + server.database}, session));
    // The empty quoted server shows the host was left unset in the option, while EffectiveServer
    // still reports the real host the connection reached.
    EXPECT_NE(logon.GetLogonOption().GetCmdLineParams().find("postgres_server=\"\""), std::string::npos);
    EXPECT_EQ(logon.Connection().EffectiveServer(), server.host);
    logon.Disconnect();
    EXPECT_TRUE(LogonTargetDB(logon, {"session=s.jif"}, session));
    logon.Disconnect();
    const std::string bare = dir.write("bare.jif", "[Load]\n");
    try {
        LogonTargetDB(logon, {"session=bare.jif"}, bare);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can not logon Target DB, no cmd params, no ini values.");
    }
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // An unset variable and one set to an empty value are both saved as empty.
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name))
            saved_ = value;
    }
    // Unsets the variable when nothing, or only an empty value, was saved; otherwise writes the
    // saved value back.
    ~EnvGuard()
    {
        if (saved_.empty())
            unsetenv(name_);
        else
            setenv(name_, saved_.c_str(), 1);
    }

private:
    const char* name_;
    std::string saved_;
};

TEST_F(DBLogonDb, PasswordLeftEmptyComesFromThePasswordFile)
{
    EnvGuard password("PGPASSWORD");
    EnvGuard passFile("PGPASSFILE");
    unsetenv("PGPASSWORD");
    const std::string file = dir.write(".pgpass", server.host + ":" + server.port + ":" + server.database + ":"
                                                      + server.user + ":" + server.password + "\n");
    // libpq ignores a password file that group or others can read, so the mode must be owner-only
    // before the logon.
    chmod(file.c_str(), 0600);
    setenv("PGPASSFILE", file.c_str(), 1);
    TDBLogon logon("Postgres");
    EXPECT_TRUE(logon.LogonFromParams({"server=" + server.host, "port=" + server.port, "username=" + server.user,
                                       "database=" + server.database}));
    // The logon succeeded although the option's password stayed empty, so the password came from
    // the file.
    EXPECT_EQ(logon.GetLogonOption().Password, "");
}

TEST_F(DBLogonDb, DialogConnectSavesTheLogonWithoutItsPassword)
{
    TDBLogon logon("Postgres");
    // The cast relies on a "Postgres" logon holding a TPostgresDBLogonOption.
    auto& option = static_cast<TPostgresDBLogonOption&>(logon.GetLogonOption());
    option.RegistryFileName = dir.file("registry.ini");
    option.Server = server.host;
    option.Port = server.port;
    option.Username = server.user;
    option.Password = server.password;
    option.Database = server.database;
    option.UseUnicode = "True";
    // A successful connect must record the logon name in the registry file, make it the last
    // logon, and store the server but not the password.
    EXPECT_TRUE(logon.ConnectWithOption());
    const std::string name = server.user + "@" + server.host + ":" + server.port + ":" + server.database;
    EXPECT_EQ(option.GetLogonNames(), std::vector<std::string>{name});
    EXPECT_EQ(option.ReadLastLogonName(""), name);
    TRegistry registry(option.RegistryFileName);
    ASSERT_TRUE(registry.OpenKey(option.GetLogonKey(name), false));
    EXPECT_EQ(registry.ReadString("Password"), "");   // "Save Password" is off
    EXPECT_EQ(registry.ReadString("Server"), server.host);
}

} // namespace
} // namespace tarnwick
