/*
 * Builds a port forward over SSH: Connect replaces any earlier tunnel, logs in with a TSSHSession,
 * opens a local listen socket for DestPort and starts a TSSHForwarder on the session's handle.
 * LocalHost and LocalPort then name that socket's folder and port for the database connection, and
 * IsOpen follows the forwarder.
 */
#include "connection/SSHConnection.h"

#include "connection/SSHForwarder.h"
#include "connection/SSHListenSocket.h"
#include "connection/SSHSession.h"
#include "log/Log.h"
#include "platform/Exception.h"

namespace tarnwick {

TSSHConnection::TSSHConnection() : knownHostsFile_(GetAppDataFolder("Tarnwick") + "known_hosts") {}

TSSHConnection::~TSSHConnection() { Disconnect(); }

void TSSHConnection::Connect()
{
    Disconnect();
    const std::string label = SSHHostLabel(Host, Port);
    TLog::Global().Debug("TSSHConnection.Connect " + User + "@" + label + ", authentication " + Authentication);

    TSSHLogin login;
    login.Host = Host;
    login.Port = Port;
    login.User = User;
    login.UsePassword = Authentication == "Password";
    login.Password = Password;
    login.KeyFolder = KeyFolder;
    login.KnownHostsFile = knownHostsFile_;
    login.Prompt = prompt_;
    // If anything below throws, these locals are destroyed, so forwarder_ and session_ stay empty
    // from the Disconnect above.
    auto session = std::make_unique<TSSHSession>(login);

    auto listener = std::make_unique<TSSHListenSocket>(DestPort);
    const std::string folder = listener->Folder();
    const std::string path = listener->Path();
    forwarder_ = std::make_unique<TSSHForwarder>(session->Handle(), std::move(listener), Host, DestPort);
    session_ = std::move(session);
    LocalHost = folder;
    LocalPort = DestPort;
    TLog::Global().Debug("TSSHConnection.Connect forwarding " + path + " to " + Host + ":" + std::to_string(DestPort)
                         + " through " + label);
}

void TSSHConnection::Disconnect()
{
    // Nothing to tear down, so the log line is skipped too.
    if (!forwarder_ && !session_)
        return;
    // The forwarder uses the session until it has stopped.
    forwarder_.reset();
    session_.reset();
    LocalHost.clear();
    LocalPort = 0;
    TLog::Global().Debug("TSSHConnection.Disconnect");
}

bool TSSHConnection::IsOpen() const { return forwarder_ && forwarder_->Running(); }

std::string TSSHConnection::LastForwardError() const { return forwarder_ ? forwarder_->LastError() : std::string(); }

} // namespace tarnwick
