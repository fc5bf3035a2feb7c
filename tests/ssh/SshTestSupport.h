#pragma once
// Fixture of the tunnel tests: a private application-data folder (so the
// known-hosts file starts empty), tunnels set up for the test sshd, and a
// host-key prompt that records its questions.
#include "SshServer.h"
#include "connection/SSHConnection.h"
#include "connection/SSHHostKeyPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::test {

class RecordingPrompt : public TSSHHostKeyPrompt {
public:
    explicit RecordingPrompt(bool answer) : answer_(answer) {}
    bool ConfirmHostKey(const std::string& question) override
    {
        questions.push_back(question);
        return answer_;
    }
    std::vector<std::string> questions;

private:
    bool answer_;
};

class SshTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }

    // A password tunnel to the test sshd forwarding to destPort, in a command-line run.
    static std::unique_ptr<TSSHConnection> Tunnel(const SshServer& server, int destPort)
    {
        auto tunnel = std::make_unique<TSSHConnection>();
        tunnel->Host = server.host;
        tunnel->Port = server.port;
        tunnel->User = server.user;
        tunnel->Password = server.password;
        tunnel->DestPort = destPort;
        return tunnel;
    }

    // The open tunnel's socket file, as libpq names it from host and port.
    static std::string SocketPath(const TSSHConnection& tunnel)
    {
        return tunnel.LocalHost + "/.s.PGSQL." + std::to_string(tunnel.LocalPort);
    }

    // Records the server's key as the user would by adding it to the file.
    void Trust(const std::string& line) const
    {
        data_.write("Tarnwick/known_hosts", line + "\n");
    }
    std::string KnownHosts() const { return readFile(data_.file("Tarnwick/known_hosts")); }

private:
    TempDir data_;
};

} // namespace tarnwick::test
