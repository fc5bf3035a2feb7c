#pragma once
// The logon's tunnel over the SSH connection: the settings go to and come from
// TSSHConnection, and opening it forwards its private local socket to the
// database port on the SSH host.
#include "connection/LogonTunnel.h"
#include "connection/SSHConnection.h"

#include <memory>

namespace tarnwick {

class TLogonSSHTunnel : public TLogonTunnel {
public:
    // Creating the SSH connection creates the application-data folder (for the
    // known-hosts file) and fails when it cannot.
    TLogonSSHTunnel() : ssh_(std::make_unique<TSSHConnection>()) {}

    // For the window: the host-key prompt, public-key authentication and so on.
    TSSHConnection& Connection() { return *ssh_; }

    TTunnelSettings Settings() const override { return {ssh_->Host, ssh_->Port, ssh_->User, ssh_->Password}; }
    void SetSettings(const TTunnelSettings& settings) override;
    TTunnelEndpoint Open(int destPort) override;
    void Close() override { ssh_->Disconnect(); }
    bool IsOpen() const override { return ssh_->IsOpen(); }

private:
    std::unique_ptr<TSSHConnection> ssh_;
};

} // namespace tarnwick
