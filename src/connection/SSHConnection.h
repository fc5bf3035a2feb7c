#pragma once
// The SSH tunnel of a logon: an SSH session to Host:Port and a listening Unix
// socket in a private folder (see TSSHListenSocket) whose connections from this
// process are forwarded, through the session, to DestPort on the SSH host (the
// database as the SSH server sees it). The database connection is then pointed
// at LocalHost (the folder) and LocalPort.
//
// Connect, Disconnect and IsOpen are called from one thread (the logon's). The
// forwarding itself runs on a thread of the tunnel's own, which serves any
// number of database connections at once and ends with Disconnect.
//
// Known host keys are kept in "known_hosts" in the program's application-data
// folder. A key that file lacks is shown to the host-key prompt, when there is
// one; a changed key is always refused.
#include <memory>
#include <string>

namespace tarnwick {

class TSSHHostKeyPrompt;
class TSSHSession;
class TSSHForwarder;

class TSSHConnection {
public:
    // Creates the application-data folder when missing; throws
    // "Cannot create \"<folder>\"" when that fails.
    TSSHConnection();
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    std::string Host;
    int Port = 0;
    std::string User;
    // "Password" selects password authentication; anything else public-key
    // authentication with the user's default keys (Password is then the
    // passphrase of an encrypted key, when not empty).
    std::string Authentication = "Password";
    std::string Password;
    // After Connect, where the database connection goes: libpq's host (the
    // socket's folder) and port. Empty and 0 while the tunnel is closed.
    std::string LocalHost;
    int LocalPort = 0;
    // The database port on the SSH host's side; the logon sets it before Connect.
    int DestPort = 0;
    // The folder of the user's default keys; empty means ~/.ssh.
    std::string KeyFolder;

    // Not owned; null (the default) means a command-line run, where an unknown
    // host key fails the connect with a message saying how to accept it.
    void SetHostKeyPrompt(TSSHHostKeyPrompt* prompt) { prompt_ = prompt; }
    TSSHHostKeyPrompt* HostKeyPrompt() const { return prompt_; }

    // Closes an earlier tunnel, then opens the session, authenticates, makes the
    // listening socket and starts forwarding. On failure nothing is left open.
    void Connect();
    // Stops forwarding (closing every forwarded connection) and closes the
    // session. Does nothing when the tunnel is closed.
    void Disconnect();
    // Whether the tunnel forwards: false after Disconnect and after the SSH
    // session was lost.
    bool IsOpen() const;

    const std::string& KnownHostsFile() const { return knownHostsFile_; }
    // Why the last forwarded connection failed to open (empty when none did),
    // for the logon to add to a database error seen through the tunnel.
    std::string LastForwardError() const;

private:
    std::string knownHostsFile_;
    TSSHHostKeyPrompt* prompt_ = nullptr;
    std::unique_ptr<TSSHSession> session_;
    std::unique_ptr<TSSHForwarder> forwarder_;
};

} // namespace tarnwick
