#pragma once
// The private sshd of these tests (scripts/sshd.sh): started on first use,
// stopped when the test program ends. It needs root (it creates the test user);
// elsewhere the tests that need it are skipped.
#include <string>

namespace tarnwick::test {

struct SshServer {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string keyFolder;       // holds the client key the server accepts, as id_ed25519
    std::string fingerprint;     // "SHA256:..." of the server's host key
    std::string knownHostsLine;  // "[host]:port type base64", the line that records that key
    int pid = 0;                 // the listening sshd
};

// The running server, or null with `why` set when it cannot run here.
const SshServer* sshServer(std::string& why);

// Kills the processes that serve the server's open sessions (not the server):
// to the client, the SSH connection is lost.
void killSessions(const SshServer& server);

// Waits up to ten seconds for the server to serve no session; whether it does not.
bool sessionsEnded(const SshServer& server);

// Process-wide resources that a closed tunnel must have given back.
int threadCount();
int openFdCount();
// Whether something accepts TCP connections on 127.0.0.1:port.
bool listening(int port);
// The first of `count` consecutive ports on 127.0.0.1 that nothing listens on,
// never overlapping a block handed out before.
int freePortBlock(int count);

} // namespace tarnwick::test

#define TARNWICK_REQUIRE_SSHD(server)                                  \
    std::string whyNoSshd_;                                            \
    const ::tarnwick::test::SshServer* server = ::tarnwick::test::sshServer(whyNoSshd_); \
    if (!server)                                                       \
        GTEST_SKIP() << whyNoSshd_
