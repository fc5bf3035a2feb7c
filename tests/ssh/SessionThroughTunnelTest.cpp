// The built program run from the command line with a session file whose
// "TargetDB" section asks for the SSH tunnel: the test sshd forwards to the
// real PostgreSQL test server. The program gets no database settings of its
// own (no PG* variables, an empty home), and the section names a database
// server that only exists behind the tunnel, so a load can only arrive through it.
#include "SshTestSupport.h"

#include "PgClient.h"
#include "connection/PasswordCipher.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnwick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built program with `args`, in `home` and with HOME set to it,
// without the parent's PostgreSQL settings. stdout and stderr go to `output`.
int runProgram(const std::vector<std::string>& args, const std::string& home, const std::string& output)
{
    std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config"};
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("PG", 0) != 0 && entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
            environment.push_back(entry);   // XDG_DATA_HOME stays: the fixture's known-hosts folder
    }
    std::vector<std::string> argv = {TARNWICK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (std::string& text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argvList = pointers(argv), envList = pointers(environment);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || chdir(home.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(argvList[0], argvList.data(), envList.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SessionThroughTunnel : public SshTest {
protected:
    void SetUp() override
    {
        SshTest::SetUp();
        TARNWICK_REQUIRE_SERVER();
        const ServerSettings s = serverSettings();
        db = pgConnect(s.host, s.port);
        ASSERT_EQ(PQstatus(db.get()), CONNECTION_OK);
        ASSERT_EQ(pgRows(db.get(), "create table " + table + " (id integer primary key, name text, note text)"), Rows{});
    }
    void TearDown() override
    {
        if (db && PQstatus(db.get()) == CONNECTION_OK)
            pgRows(db.get(), "drop table if exists " + table);
    }

    // The session: a small JSON file into the test's table, logging on from its
    // "TargetDB" section through the SSH server at sshPort.
    std::string Session(const SshServer& ssh, int sshPort, const std::string& sshPassword) const
    {
        const ServerSettings server = serverSettings();
        const std::string data = home.write("orders.json",
                                            "[{\"id\": 1, \"name\": \"Ada\", \"note\": \"through the tunnel\"},\n"
                                            " {\"id\": 2, \"name\": \"Jos\\u00e9 D'Arcy\", \"note\": null},\n"
                                            " {\"id\": 3, \"name\": \"\\u738b\\u82b3\", \"note\": \"x; drop table y\"}]\n");
        return home.write(
            "orders.jif",
            "[Load]\r\nConvertType=JsonToTable\r\nSourceType=Json\r\nDestType=Table\r\nSourceFile=" + data
                + "\r\nDataItem=[]\r\nDestSchema=public\r\nDestTable=" + table
                + "\r\nLoadType=0\r\nDestFields=id*integer**NULL|name*text**NULL|note*text**NULL\r\nErrorsToAllow=0\r\n"
                  "\r\n[TargetDB]\r\nSavePassword=0\r\nPasswordEncrypted=1\r\nPassword="
                + EncryptPassword(server.password) + "\r\nUseUnicode=1\r\nUseSSH=1\r\nDBType=PostgreSQL\r\nSSHHost=" + ssh.host
                + "\r\nSSHPort=" + std::to_string(sshPort) + "\r\nSSHUserName=" + ssh.user
                + "\r\nSSHSavePassword=1\r\nSSHPasswordEncrypted=1\r\nSSHPassword=" + EncryptPassword(sshPassword)
                + "\r\nServer=db.only.behind.the.tunnel.invalid\r\nPort=" + server.port + "\r\nUsername=" + server.user
                + "\r\nDatabase=" + server.database + "\r\n");
    }

    int Run(const std::string& session)
    {
        unlink(logFile.c_str());   // each run's own log
        return runProgram({"session=" + session, "logfile=" + logFile}, home.path(), outputFile);
    }
    std::string Log() const { return readFile(logFile); }
    std::string Output() const { return readFile(outputFile); }
    Rows TableRows() { return pgRows(db.get(), "select id::text, name, note from " + table + " order by id"); }

    TempDir home;
    const std::string table = "ssh_session_" + std::to_string(getpid());
    const std::string logFile = home.file("run.log");
    const std::string outputFile = home.file("output.txt");
    Conn db;
};

TEST_F(SessionThroughTunnel, LoadsEveryRowAndLeavesNothingRunning)
{
    TARNWICK_REQUIRE_SSHD(ssh);
    Trust(ssh->knownHostsLine);

    ASSERT_EQ(Run(Session(*ssh, ssh->port, ssh->password)), 0) << Log() << Output();

    EXPECT_EQ(TableRows(), (Rows{{"1", "Ada", "through the tunnel"},
                                 {"2", "Jos\xC3\xA9 D'Arcy", "<NULL>"},
                                 {"3", "\xE7\x8E\x8B\xE8\x8A\xB3", "x; drop table y"}}));
    EXPECT_THAT(Log(), HasSubstr("Total Convert Records: 3"));
    EXPECT_THAT(Log() + Output(), Not(HasSubstr(ssh->password)));
    EXPECT_EQ(KnownHosts(), ssh->knownHostsLine + "\n");
    // The program has ended; its SSH session must have ended with it.
    EXPECT_TRUE(sessionsEnded(*ssh));
}

TEST_F(SessionThroughTunnel, FailedTunnelIsLoggedAndNothingIsLoaded)
{
    TARNWICK_REQUIRE_SSHD(ssh);
    const std::string label = "[" + ssh->host + "]:" + std::to_string(ssh->port);
    const std::string otherKey = readFile(std::string(TARNWICK_TEST_DATA) + "/ssh/other_host_key.pub");
    const int noSshd = freePortBlock(1);
    struct Case {
        const char* name;
        std::string knownHost;   // the known-hosts line before the run
        int port;
        std::string password;
        std::string message;   // the logged failure, after the logon's own words
        std::string detail;    // further in that message
    };
    const Case cases[] = {
        // Nobody can answer the question in a command-line run.
        {"unknown host key", "", ssh->port, ssh->password,
         "The authenticity of SSH server " + label + " can not be verified",
         "Fingerprint for the key received from server: " + ssh->fingerprint + "."},
        {"changed host key", label + " " + otherKey.substr(0, otherKey.rfind(' ')), ssh->port, ssh->password,
         "The host key of SSH server " + label + " has changed", ssh->fingerprint},
        {"wrong SSH password", ssh->knownHostsLine, ssh->port, "not the ssh password",
         "SSH password authentication of user \"" + ssh->user + "\" at " + label + " failed: ", ""},
        {"sshd not running", ssh->knownHostsLine, noSshd, ssh->password,
         "Can not connect to SSH server [" + ssh->host + "]:" + std::to_string(noSshd) + ": ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trust(c.knownHost);

        EXPECT_EQ(Run(Session(*ssh, c.port, c.password)), 2) << Log() << Output();

        EXPECT_THAT(Log(), HasSubstr("[error]\tCan not via ini login database " + serverSettings().database
                                     + ". At SSH connect: " + c.message));
        EXPECT_THAT(Log(), HasSubstr(c.detail));
        EXPECT_THAT(Log() + Output(), Not(HasSubstr(c.password)));
        EXPECT_THAT(Log(), Not(HasSubstr("Start Convert")));
        EXPECT_EQ(TableRows(), Rows{});
        EXPECT_EQ(KnownHosts(), c.knownHost + "\n");   // a key is never recorded unasked
        EXPECT_TRUE(sessionsEnded(*ssh));
    }
}

} // namespace
} // namespace tarnwick::test
