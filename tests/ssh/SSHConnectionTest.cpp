// The tunnel against a real sshd on 127.0.0.1. Forwarding is checked here
// with the sshd port itself as the destination (its banner comes back through
// the tunnel); the database tests are in SSHTunnelDbTest.cpp.
#include "SshTestSupport.h"

#include "platform/Exception.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(no failure)";
}

std::string label(const SshServer& server) { return "[" + server.host + "]:" + std::to_string(server.port); }

// A socket listening on 127.0.0.1:port for as long as it lives.
class PortHolder {
public:
    explicit PortHolder(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Like the tunnel's own socket, so that a port left in TIME_WAIT by an earlier test is held too.
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ok_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
    }
    ~PortHolder() { close(fd_); }
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

// Connects to address (its port set to `port`); on success returns what the
// peer sends first, else "(refused)".
std::string firstWords(const sockaddr* address, socklen_t length, int port)
{
    sockaddr_storage target{};
    std::memcpy(&target, address, length);
    if (target.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&target)->sin_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in6*>(&target)->sin6_port = htons(static_cast<uint16_t>(port));
    const int fd = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string words = "(refused)";
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), length) == 0) {
        char buffer[64] = {};
        const ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
        words = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "(closed)";
    }
    close(fd);
    return words;
}

std::string firstWordsOn(const char* ip, int port)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    if (inet_pton(AF_INET, ip, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1) {
        address.ss_family = AF_INET;
        length = sizeof(sockaddr_in);
    } else {
        inet_pton(AF_INET6, ip, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr);
        address.ss_family = AF_INET6;
        length = sizeof(sockaddr_in6);
    }
    return firstWords(reinterpret_cast<const sockaddr*>(&address), length, port);
}

using SshTunnel = SshTest;

TEST_F(SshTunnel, ForwardsOnlyOnTheLoopbackAddress)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    auto tunnel = Tunnel(*server, server->port);
    tunnel->Connect();
    ASSERT_TRUE(tunnel->IsOpen());
    const int port = tunnel->LocalPort;

    EXPECT_THAT(firstWordsOn("127.0.0.1", port), ::testing::StartsWith("SSH-2.0-"));
    EXPECT_EQ(firstWordsOn("127.0.0.2", port), "(refused)");
    EXPECT_EQ(firstWordsOn("::1", port), "(refused)");
    ifaddrs* addresses = nullptr;
    ASSERT_EQ(getifaddrs(&addresses), 0);
    int checked = 0;
    for (ifaddrs* a = addresses; a; a = a->ifa_next) {
        if (!a->ifa_addr || (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = a->ifa_addr->sa_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
        inet_ntop(a->ifa_addr->sa_family, raw, text, sizeof text);
        if (std::string(text) == "127.0.0.1")
            continue;
        const socklen_t length = a->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        EXPECT_EQ(firstWords(a->ifa_addr, length, port), "(refused)") << a->ifa_name << " " << text;
        ++checked;
    }
    freeifaddrs(addresses);
    EXPECT_GT(checked, 0);
}

TEST_F(SshTunnel, TakenLocalPortIsSkippedAndTheNextConnectStartsFromThere)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    const int base = freePortBlock(3);
    PortHolder taken(base);
    ASSERT_TRUE(taken.ok());
    auto tunnel = Tunnel(*server, server->port);
    tunnel->LocalPort = base;
    tunnel->Connect();
    EXPECT_EQ(tunnel->LocalPort, base + 1);
    // A forwarded connection that has come and gone does not keep the port from the next tunnel.
    EXPECT_THAT(firstWordsOn("127.0.0.1", base + 1), ::testing::StartsWith("SSH-2.0-"));
    tunnel->Disconnect();
    EXPECT_FALSE(listening(base + 1));
    tunnel->Connect();
    EXPECT_EQ(tunnel->LocalPort, base + 1);
}

TEST_F(SshTunnel, UnknownHostKeyInACommandLineRunFailsAndSaysHowToAcceptIt)
{
    TARNWICK_REQUIRE_SSHD(server);
    auto tunnel = Tunnel(*server, server->port);
    const std::string message = messageOf([&] { tunnel->Connect(); });
    EXPECT_THAT(message, HasSubstr("SSH server " + label(*server) + " can not be verified"));
    EXPECT_THAT(message, HasSubstr("Fingerprint for the key received from server: " + server->fingerprint + "."));
    EXPECT_THAT(message, HasSubstr("connect once from the window and accept it, or add this line to \""
                                   + tunnel->KnownHostsFile() + "\""));
    EXPECT_THAT(message, EndsWith(":\r\n" + server->knownHostsLine));
    EXPECT_EQ(KnownHosts(), "");

    // Doing what the message says is enough.
    Trust(server->knownHostsLine);
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsOpen());
}

TEST_F(SshTunnel, WindowIsAskedOnceAboutANewHostKey)
{
    TARNWICK_REQUIRE_SSHD(server);
    const std::string question = "The authenticity of server can not be verified.\r\n"
                                 "Fingerprint for the key received from server: "
        + server->fingerprint + ".\r\nKey length: 256 bits.\r\nAre you sure you want to continue connecting?";

    RecordingPrompt cancel(false);
    auto refused = Tunnel(*server, server->port);
    refused->SetHostKeyPrompt(&cancel);
    EXPECT_EQ(messageOf([&] { refused->Connect(); }),
              "The host key of SSH server " + label(*server) + " was not accepted.");
    ASSERT_EQ(cancel.questions.size(), 1u);
    EXPECT_EQ(cancel.questions[0], question);
    EXPECT_EQ(KnownHosts(), "");

    RecordingPrompt ok(true);
    auto first = Tunnel(*server, server->port);
    first->SetHostKeyPrompt(&ok);
    first->Connect();
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(ok.questions, std::vector<std::string>{question});
    first->Disconnect();

    auto second = Tunnel(*server, server->port);
    second->SetHostKeyPrompt(&ok);
    second->Connect();
    EXPECT_TRUE(second->IsOpen());
    EXPECT_EQ(ok.questions.size(), 1u);
}

TEST_F(SshTunnel, ChangedHostKeyIsRefusedWithoutAsking)
{
    TARNWICK_REQUIRE_SSHD(server);
    const std::string otherKey = readFile(std::string(TARNWICK_TEST_DATA) + "/ssh/other_host_key.pub");
    const std::string recorded = label(*server) + " " + otherKey.substr(0, otherKey.rfind(' '));
    Trust(recorded);
    RecordingPrompt ok(true);
    for (TSSHHostKeyPrompt* prompt : {static_cast<TSSHHostKeyPrompt*>(nullptr), static_cast<TSSHHostKeyPrompt*>(&ok)}) {
        auto tunnel = Tunnel(*server, server->port);
        tunnel->SetHostKeyPrompt(prompt);
        const std::string message = messageOf([&] { tunnel->Connect(); });
        EXPECT_THAT(message, HasSubstr("The host key of SSH server " + label(*server) + " has changed"));
        EXPECT_THAT(message, HasSubstr(server->fingerprint));
        EXPECT_THAT(message, HasSubstr("remove the old line for " + label(*server) + " from \""
                                       + tunnel->KnownHostsFile() + "\""));
        EXPECT_FALSE(tunnel->IsOpen());
    }
    EXPECT_TRUE(ok.questions.empty());
    EXPECT_EQ(KnownHosts(), recorded + "\n");
}

TEST_F(SshTunnel, FailedConnectsGiveTheirMessageAndLeaveNothingRunning)
{
    TARNWICK_REQUIRE_SSHD(server);
    const int base = freePortBlock(21);   // the 20 local ports to search, and one where no sshd runs
    const int noSshd = base + 20;
    struct Case {
        const char* name;
        std::function<void(TSSHConnection&)> arrange;
        std::string message;   // the start of the expected message
    };
    const std::vector<Case> cases = {
        {"wrong password", [](TSSHConnection& t) { t.Password = "not-the-password"; },
         "SSH password authentication of user \"" + server->user + "\" at " + label(*server) + " failed: "},
        {"no accepted key", [](TSSHConnection& t) { t.Authentication = "PublicKey"; t.KeyFolder = "/nonexistent"; },
         "SSH public-key authentication of user \"" + server->user + "\" at " + label(*server) + " failed: "},
        {"unknown host key, command line", [&](TSSHConnection&) { Trust(""); },
         "The authenticity of SSH server " + label(*server) + " can not be verified"},
        {"sshd not running", [&](TSSHConnection& t) { t.Port = noSshd; },
         "Can not connect to SSH server [127.0.0.1]:" + std::to_string(noSshd) + ": "},
        {"all 20 local ports taken", [](TSSHConnection&) {}, "Can not use SSH tunneling: bing listen port error."},
    };

    // Warm up: libraries may keep what they open on first use.
    Trust(server->knownHostsLine);
    Tunnel(*server, server->port)->Connect();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trust(server->knownHostsLine);
        auto tunnel = Tunnel(*server, server->port);
        tunnel->LocalPort = base;
        c.arrange(*tunnel);
        std::vector<std::unique_ptr<PortHolder>> taken;
        if (std::string(c.name) == "all 20 local ports taken")
            for (int port = base; port < base + 20; ++port) {
                taken.push_back(std::make_unique<PortHolder>(port));
                ASSERT_TRUE(taken.back()->ok()) << port;
            }
        const int threads = threadCount();
        const int fds = openFdCount();

        EXPECT_THAT(messageOf([&] { tunnel->Connect(); }), ::testing::StartsWith(c.message));

        EXPECT_FALSE(tunnel->IsOpen());
        EXPECT_EQ(tunnel->LocalPort, base);
        EXPECT_EQ(threadCount(), threads);
        EXPECT_EQ(openFdCount(), fds);
        taken.clear();
        for (int port = base; port < base + 20; ++port)
            EXPECT_FALSE(listening(port)) << port;
    }
}

TEST_F(SshTunnel, ForwardFailureIsKeptForTheLogon)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    const int nothing = freePortBlock(1);
    auto tunnel = Tunnel(*server, nothing);
    tunnel->Connect();
    EXPECT_EQ(tunnel->LastForwardError(), "");
    EXPECT_EQ(firstWordsOn("127.0.0.1", tunnel->LocalPort), "(closed)");
    EXPECT_THAT(tunnel->LastForwardError(),
                HasSubstr("Can not forward a connection to 127.0.0.1:" + std::to_string(nothing)
                          + " through the SSH server: "));
    EXPECT_TRUE(tunnel->IsOpen());
}

TEST_F(SshTunnel, DisconnectEndsTheForwardingThreadAndItsConnections)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    auto tunnel = Tunnel(*server, server->port);
    const int threads = threadCount();
    tunnel->Connect();
    EXPECT_EQ(threadCount(), threads + 1);

    // An open forwarded connection does not hold Disconnect up; it is closed.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(tunnel->LocalPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    char banner[8] = {};
    ASSERT_EQ(recv(client, banner, sizeof banner, MSG_WAITALL), 8);

    tunnel->Disconnect();
    EXPECT_FALSE(tunnel->IsOpen());
    EXPECT_EQ(threadCount(), threads);
    EXPECT_FALSE(listening(tunnel->LocalPort));
    char rest[256];
    ssize_t n = 0;
    while ((n = recv(client, rest, sizeof rest, 0)) > 0) {
    }
    EXPECT_EQ(n, 0);   // the tunnel's end was closed
    close(client);
    tunnel->Disconnect();   // closing a closed tunnel does nothing
}

TEST_F(SshTunnel, LostSessionClosesTheTunnel)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    auto tunnel = Tunnel(*server, server->port);
    const int threads = threadCount();
    tunnel->Connect();
    ASSERT_TRUE(tunnel->IsOpen());

    killSessions(*server);
    // The forwarding thread notices on its own; give it up to ten seconds.
    for (int i = 0; i < 100 && tunnel->IsOpen(); ++i)
        usleep(100000);
    EXPECT_FALSE(tunnel->IsOpen());
    EXPECT_EQ(tunnel->LastForwardError(), "The SSH connection was lost.");
    EXPECT_FALSE(listening(tunnel->LocalPort));
    tunnel->Disconnect();
    EXPECT_EQ(threadCount(), threads);

    // The same object connects again.
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsOpen());
}

} // namespace
} // namespace tarnwick::test
