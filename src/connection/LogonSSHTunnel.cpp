/*
 * Copies the logon's tunnel settings into the SSH connection and opens it, returning where the
 * forwarded socket lies.
 */
#include "connection/LogonSSHTunnel.h"

namespace tarnwick {

void TLogonSSHTunnel::SetSettings(const TTunnelSettings& settings)
{
    ssh_->Host = settings.Host;
    ssh_->Port = settings.Port;
    ssh_->User = settings.User;
    ssh_->Password = settings.Password;
    // Each call resets authentication to password.
    ssh_->Authentication = "Password";
}

TTunnelEndpoint TLogonSSHTunnel::Open(int destPort)
{
    ssh_->DestPort = destPort;
    ssh_->Connect();
    return {ssh_->LocalHost, ssh_->LocalPort};
}

} // namespace tarnwick
