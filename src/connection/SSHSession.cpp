/*
 * Opens an authenticated libssh session for the tunnel. The constructor sets the options,
 * connects, checks the host key and authenticates, in that order, and frees the session if any
 * step throws, so an existing TSSHSession is always connected and logged in. Every error message
 * names the server by SSHHostLabel and adds libssh's last error text, or "unknown error" when
 * libssh has none.
 */
#include "connection/SSHSession.h"

#include "connection/SSHHostKeyCheck.h"
#include "platform/Exception.h"

namespace tarnwick {
namespace {

// Connect, authentication and channel-open timeout, in seconds.
constexpr long kTimeoutSeconds = 15;

} // namespace

// This gives the known-hosts style of naming: port 22 gives the bare host, while host h with port
// 2222 gives "[h]:2222".
std::string SSHHostLabel(const std::string& host, int port)
{
    return port == 22 ? host : "[" + host + "]:" + std::to_string(port);
}

TSSHSession::TSSHSession(const TSSHLogin& login) : session_(ssh_new()), label_(SSHHostLabel(login.Host, login.Port))
{
    if (!session_)
        throw Exception("Can not create an SSH session.");
    // The host key is checked before Authenticate, so no password or key is offered to a server
    // the user has not accepted.
    try {
        SetOptions(login);
        if (ssh_connect(session_) != SSH_OK)
            throw Exception("Can not connect to SSH server " + label_ + ": " + Error());
        CheckSSHHostKey(session_, label_, login.KnownHostsFile, login.Prompt);
        Authenticate(login);
    } catch (...) {
        ssh_disconnect(session_);
        ssh_free(session_);
        throw;
    }
}

TSSHSession::~TSSHSession()
{
    ssh_disconnect(session_);
    ssh_free(session_);
}

void TSSHSession::SetOptions(const TSSHLogin& login)
{
    const int port = login.Port;
    // Options take pointers to values, hence these locals; the timeout covers connecting,
    // authentication and opening channels.
    const long timeout = kTimeoutSeconds;
    const int off = 0;
    // Only the settings given here count: no ~/.ssh/config, and the program's
    // own known-hosts file is the one store of host keys.
    bool ok = ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &off) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_HOST, login.Host.c_str()) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_PORT, &port) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_USER, login.User.c_str()) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, login.KnownHostsFile.c_str()) == SSH_OK
        && ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK;
    // With KeyFolder empty, the libssh default directory stays in force; public-key authentication
    // looks for the user's default keys there.
    if (ok && !login.KeyFolder.empty())
        ok = ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, login.KeyFolder.c_str()) == SSH_OK;
    if (!ok)
        throw Exception("Can not set up the SSH session to " + label_ + ": " + Error());
}

void TSSHSession::Authenticate(const TSSHLogin& login)
{
    if (login.UsePassword) {
        if (ssh_userauth_password(session_, nullptr, login.Password.c_str()) != SSH_AUTH_SUCCESS)
            throw Exception("SSH password authentication of user \"" + login.User + "\" at " + label_
                            + " failed: " + Error());
        return;
    }
    // An empty Password is passed as no passphrase at all rather than as an empty one.
    const char* passphrase = login.Password.empty() ? nullptr : login.Password.c_str();
    if (ssh_userauth_publickey_auto(session_, nullptr, passphrase) != SSH_AUTH_SUCCESS)
        throw Exception("SSH public-key authentication of user \"" + login.User + "\" at " + label_
                        + " failed: the server accepted none of the user's default keys in "
                        + (login.KeyFolder.empty() ? std::string("~/.ssh") : "\"" + login.KeyFolder + "\"") + "."
                        + (HasError() ? " " + Error() : std::string()));
}

// A null pointer and an empty text both count as no error, so a message never ends in an empty
// reason.
bool TSSHSession::HasError() const
{
    const char* text = ssh_get_error(session_);
    return text && *text;
}

std::string TSSHSession::Error() const { return HasError() ? ssh_get_error(session_) : "unknown error"; }

} // namespace tarnwick
