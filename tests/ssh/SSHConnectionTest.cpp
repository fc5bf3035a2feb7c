// The tunnel against a real sshd on 127.0.0.1. Forwarding is checked here
// with the sshd port itself as the destination (its banner comes back through
// the tunnel's socket); the database tests are in SSHTunnelDbTest.cpp.
#include "SshTestSupport.h"

#include "platform/Exception.h"
#include "support/LoopbackListener.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Runs action and returns the message of the Exception it throws, or "(no failure)" if it returns
// normally; any other kind of exception passes through.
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

// Value-initialisation zero-fills sun_path, and strncpy copies at most one byte less than its
// size, so the path always ends in a terminator; a longer path is cut short.
sockaddr_un unixAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Connects to the Unix socket at path and returns what the peer sends first:
// "(refused)" when nobody listens, "(closed)" when it hangs up, "(silent)"
// when nothing comes within five seconds. Only system calls between fork and
// exit, so that a child process may call it.
void readFirstWords(const sockaddr_un& address, char (&words)[64])
{
    // Starts as the refused answer, so a failed socket or connect leaves that answer in words.
    std::strcpy(words, "(refused)");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const timeval wait{5, 0};
        // Without this timeout, recv would wait forever on a peer that accepts but never sends;
        // with it, recv fails and the result becomes "(silent)".
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // One byte is kept back for the terminator.
        const ssize_t n = recv(fd, words, sizeof words - 1, 0);
        if (n > 0)
            words[n] = '\0';
        else
            std::strcpy(words, n == 0 ? "(closed)" : "(silent)");
    }
    close(fd);
}

std::string firstWordsAt(const std::string& path)
{
    char words[64];
    readFirstWords(unixAddress(path), words);
    return words;
}

// The same, from another process of the same user.
std::string firstWordsFromAnotherProcess(const std::string& path)
{
    // The address is built before fork, so the child only makes system calls.
    const sockaddr_un address = unixAddress(path);
    int channel[2];
    if (pipe(channel) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    // The child connects, writes what it read into the pipe and leaves with _exit, which skips the
    // parent's exit handlers and the test framework's teardown.
    if (child == 0) {
        char words[64];
        readFirstWords(address, words);
        [[maybe_unused]] const ssize_t written = write(channel[1], words, std::strlen(words));
        _exit(0);
    }
    // The parent closes its write end, so read returns 0 once the child has closed its own end.
    close(channel[1]);
    std::string words;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        words.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    // Reaps the child, so no zombie process is left.
    waitpid(child, nullptr, 0);
    return words;
}

// How many TCP sockets (IPv4 or IPv6) this process listens on.
int tcpListenerCount()
{
    // Inode numbers of this process's sockets, taken from fd links such as socket:[12345], whose
    // substring gives 12345.
    std::set<std::string> ownSockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:["))
            ownSockets.insert(target.substr(8, target.size() - 9));
    }
    int count = 0;
    // In these tables the fourth field is the state in hex and the tenth is the socket's inode;
    // state 0A means listening.
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::istringstream lines(readFile(table));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // Matching against this process's own inodes keeps other processes' listeners out of
            // the count.
            if (state == "0A" && ownSockets.count(inode))
                ++count;
        }
    }
    return count;
}

using SshTunnel = SshTest;

TEST_F(SshTunnel, ServesOnlyThisProcessAndListensOnNoNetworkPort)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    auto tunnel = Tunnel(*server, server->port);
    // Counted before Connect, so the check below shows the tunnel opened no TCP listener.
    const int listeners = tcpListenerCount();
    tunnel->Connect();
    ASSERT_TRUE(tunnel->IsOpen());

    EXPECT_EQ(tcpListenerCount(), listeners);
    struct stat folder {};
    // LocalHost is the folder that holds the tunnel's Unix socket, and only its owner may use it.
    ASSERT_EQ(stat(tunnel->LocalHost.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // LocalPort matches the port given to Tunnel, which here is the sshd's own port.
    EXPECT_EQ(tunnel->LocalPort, server->port);
    // The sshd banner coming back through the socket shows that the forward reaches its
    // destination.
    EXPECT_THAT(firstWordsAt(SocketPath(*tunnel)), ::testing::StartsWith("SSH-2.0-"));
    // Another program, even of the same user, is hung up on, and the tunnel goes on.
    EXPECT_EQ(firstWordsFromAnotherProcess(SocketPath(*tunnel)), "(closed)");
    EXPECT_THAT(firstWordsAt(SocketPath(*tunnel)), ::testing::StartsWith("SSH-2.0-"));
    EXPECT_TRUE(tunnel->IsOpen());
}

TEST_F(SshTunnel, TakenPortsFrom4217DoNotStopTheTunnel)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    // Held here unless something else holds them already; either way they are taken.
    std::vector<std::unique_ptr<LoopbackListener>> taken;
    // Ports 4217 to 4236 are all taken before the tunnel connects, and the tunnel must still
    // connect.
    for (int port = 4217; port < 4237; ++port)
        taken.push_back(std::make_unique<LoopbackListener>(port));
    auto tunnel = Tunnel(*server, server->port);
    tunnel->Connect();
    ASSERT_TRUE(tunnel->IsOpen());
    EXPECT_THAT(firstWordsAt(SocketPath(*tunnel)), ::testing::StartsWith("SSH-2.0-"));
    // The next connect makes a new socket and the old one is gone.
    const std::string first = SocketPath(*tunnel);
    tunnel->Connect();
    EXPECT_THAT(firstWordsAt(SocketPath(*tunnel)), ::testing::StartsWith("SSH-2.0-"));
    // "(refused)" means nobody listens at the first socket's path any more.
    EXPECT_EQ(firstWordsAt(first), "(refused)");
}

TEST_F(SshTunnel, UnknownHostKeyInACommandLineRunFailsAndSaysHowToAcceptIt)
{
    TARNWICK_REQUIRE_SSHD(server);
    auto tunnel = Tunnel(*server, server->port);
    // No prompt is set, so nobody can be asked about the unknown key and Connect fails with
    // instructions.
    const std::string message = messageOf([&] { tunnel->Connect(); });
    EXPECT_THAT(message, HasSubstr("SSH server " + label(*server) + " can not be verified"));
    EXPECT_THAT(message, HasSubstr("Fingerprint for the key received from server: " + server->fingerprint + "."));
    EXPECT_THAT(message, HasSubstr("connect once from the window and accept it, or add this line to \""
                                   + tunnel->KnownHostsFile() + "\""));
    // The message ends with the exact known-hosts line to add, and nothing has been written to the
    // file yet.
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
    // The exact text the prompt receives; it says "server" instead of the bracketed host and port.
    const std::string question = "The authenticity of server can not be verified.\r\n"
                                 "Fingerprint for the key received from server: "
        + server->fingerprint + ".\r\nKey length: 256 bits.\r\nAre you sure you want to continue connecting?";

    // A prompt that answers no, so Connect must fail and record nothing.
    RecordingPrompt cancel(false);
    auto refused = Tunnel(*server, server->port);
    refused->SetHostKeyPrompt(&cancel);
    EXPECT_EQ(messageOf([&] { refused->Connect(); }),
              "The host key of SSH server " + label(*server) + " was not accepted.");
    ASSERT_EQ(cancel.questions.size(), 1u);
    EXPECT_EQ(cancel.questions[0], question);
    EXPECT_EQ(KnownHosts(), "");

    // A yes answer records the key, so a second tunnel with the same prompt connects without a new
    // question.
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
    // Still only one question: the second tunnel found the key the first one recorded.
    EXPECT_EQ(ok.questions.size(), 1u);
}

TEST_F(SshTunnel, ChangedHostKeyIsRefusedWithoutAsking)
{
    TARNWICK_REQUIRE_SSHD(server);
    const std::string otherKey = readFile(std::string(TARNWICK_TEST_DATA) + "/ssh/other_host_key.pub");
    // A known-hosts entry for this server's label with a different key, taken from the .pub file
    // without its last field.
    const std::string recorded = label(*server) + " " + otherKey.substr(0, otherKey.rfind(' '));
    Trust(recorded);
    RecordingPrompt ok(true);
    // Tried once with no prompt and once with a prompt that would accept; both must refuse.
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
    // The accepting prompt was never asked, and the recorded line is unchanged.
    EXPECT_TRUE(ok.questions.empty());
    EXPECT_EQ(KnownHosts(), recorded + "\n");
}

TEST_F(SshTunnel, FailedConnectsGiveTheirMessageAndLeaveNothingRunning)
{
    TARNWICK_REQUIRE_SSHD(server);
    const int noSshd = freePortBlock(1);   // no sshd runs there
    struct Case {
        const char* name;
        std::function<void(TSSHConnection&)> arrange;
        std::string message;   // the start of the expected message
    };
    // Each case changes one thing on a tunnel that would otherwise connect.
    const std::vector<Case> cases = {
        {"wrong password", [](TSSHConnection& t) { t.Password = "not-the-password"; },
         "SSH password authentication of user \"" + server->user + "\" at " + label(*server) + " failed: "},
        {"no accepted key", [](TSSHConnection& t) { t.Authentication = "PublicKey"; t.KeyFolder = "/nonexistent"; },
         "SSH public-key authentication of user \"" + server->user + "\" at " + label(*server) + " failed: "},
        {"unknown host key, command line", [&](TSSHConnection&) { Trust(""); },
         "The authenticity of SSH server " + label(*server) + " can not be verified"},
        {"sshd not running", [&](TSSHConnection& t) { t.Port = noSshd; },
         "Can not connect to SSH server [127.0.0.1]:" + std::to_string(noSshd) + ": "},
    };

    // Warm up: libraries may keep what they open on first use.
    Trust(server->knownHostsLine);
    // The result is thrown away; only what the first use leaves open matters.
    Tunnel(*server, server->port)->Connect();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Trust is set again before each case, because the unknown-host case empties it.
        Trust(server->knownHostsLine);
        auto tunnel = Tunnel(*server, server->port);
        c.arrange(*tunnel);
        // Counted after the tunnel is made and arranged, so only what Connect itself leaves behind
        // is measured.
        const int threads = threadCount();
        const int fds = openFdCount();

        EXPECT_THAT(messageOf([&] { tunnel->Connect(); }), ::testing::StartsWith(c.message));

        EXPECT_FALSE(tunnel->IsOpen());
        // A failed Connect leaves LocalHost empty, so no socket folder is left behind.
        EXPECT_EQ(tunnel->LocalHost, "");
        EXPECT_EQ(threadCount(), threads);
        EXPECT_EQ(openFdCount(), fds);
    }
}

TEST_F(SshTunnel, ForwardFailureIsKeptForTheLogon)
{
    TARNWICK_REQUIRE_SSHD(server);
    Trust(server->knownHostsLine);
    const int nothing = freePortBlock(1);
    // Nothing listens on the destination port, while the SSH login itself succeeds.
    auto tunnel = Tunnel(*server, nothing);
    tunnel->Connect();
    // Connect succeeds with no forward error; the failure only appears once a client connects to
    // the socket.
    EXPECT_EQ(tunnel->LastForwardError(), "");
    // The tunnel hangs up on that client when the forward fails, yet the tunnel itself stays open.
    EXPECT_EQ(firstWordsAt(SocketPath(*tunnel)), "(closed)");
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
    // Connect starts exactly one extra thread, for forwarding.
    EXPECT_EQ(threadCount(), threads + 1);

    // An open forwarded connection does not hold Disconnect up; it is closed.
    const std::string folder = tunnel->LocalHost;
    const sockaddr_un address = unixAddress(SocketPath(*tunnel));
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    char banner[8] = {};
    // MSG_WAITALL waits for all 8 bytes, so the connection is known to be forwarded before
    // Disconnect is called.
    ASSERT_EQ(recv(client, banner, sizeof banner, MSG_WAITALL), 8);

    tunnel->Disconnect();
    EXPECT_FALSE(tunnel->IsOpen());
    EXPECT_EQ(threadCount(), threads);
    EXPECT_FALSE(std::filesystem::exists(folder));   // the socket and its folder are gone
    char rest[256];
    ssize_t n = 0;
    // Reads whatever is left until recv returns 0 at end of stream, or fails.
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
    const std::string folder = tunnel->LocalHost;

    // The tunnel is only polled after this and is never told to disconnect, so closing must come
    // from its own thread.
    killSessions(*server);
    // The forwarding thread notices on its own; give it up to ten seconds.
    for (int i = 0; i < 100 && tunnel->IsOpen(); ++i)
        usleep(100000);
    EXPECT_FALSE(tunnel->IsOpen());
    // The loss is reported through LastForwardError, and the socket folder is removed just as on
    // Disconnect.
    EXPECT_EQ(tunnel->LastForwardError(), "The SSH connection was lost.");
    EXPECT_FALSE(std::filesystem::exists(folder));
    // After Disconnect on the lost tunnel, the thread count is back to what it was before Connect.
    tunnel->Disconnect();
    EXPECT_EQ(threadCount(), threads);

    // The same object connects again.
    tunnel->Connect();
    EXPECT_TRUE(tunnel->IsOpen());
}

} // namespace
} // namespace tarnwick::test
