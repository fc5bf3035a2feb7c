#pragma once
// What the logon needs of an SSH tunnel: its settings, and opening it towards a
// database port, which gives back the local port the database connection must
// use instead. The SSH tunnel (TSSHConnection) is put behind this through
// TLogonSSHTunnel; tests use a fake.
#include <string>

namespace tarnwick {

struct TTunnelSettings {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
};

class TLogonTunnel {
public:
    virtual ~TLogonTunnel() = default;
    virtual TTunnelSettings Settings() const = 0;
    virtual void SetSettings(const TTunnelSettings& settings) = 0;
    // Opens the tunnel to `destPort` on the SSH host; the local port to connect to.
    virtual int Open(int destPort) = 0;
    // Does nothing when the tunnel is closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

} // namespace tarnwick
