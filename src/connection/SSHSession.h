#pragma once
// One authenticated SSH client session (libssh), checked against a known-hosts
// file. Freeing it disconnects. Used only inside the tunnel.
#include <libssh/libssh.h>

#include <string>

namespace tarnwick {

class TSSHHostKeyPrompt;

struct TSSHLogin {
    std::string Host;
    int Port = 22;
    std::string User;
    bool UsePassword = true;
    std::string Password;        // the password, or the passphrase of the user's key
    std::string KeyFolder;       // empty: ~/.ssh
    std::string KnownHostsFile;
    TSSHHostKeyPrompt* Prompt = nullptr;   // not owned; null in a command-line run
};

// "host" for port 22, "[host]:port" otherwise: the name of the server in the
// known-hosts file and in messages.
std::string SSHHostLabel(const std::string& host, int port);

class TSSHSession {
public:
    // Connects, verifies the host key and authenticates; throws Exception with
    // the reason when any step fails.
    explicit TSSHSession(const TSSHLogin& login);
    ~TSSHSession();
    TSSHSession(const TSSHSession&) = delete;
    TSSHSession& operator=(const TSSHSession&) = delete;

    ssh_session Handle() const { return session_; }

private:
    void SetOptions(const TSSHLogin& login);
    void Authenticate(const TSSHLogin& login);
    bool HasError() const;
    std::string Error() const;

    ssh_session session_;
    std::string label_;
};

} // namespace tarnwick
