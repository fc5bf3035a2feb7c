#pragma once
// What the logon needs of an SSH tunnel: its settings, and opening it towards a
// database port, which gives back the local host and port the database
// connection must use instead. The SSH tunnel (TSSHConnection) is put behind this through
// TLogonSSHTunnel; tests use a fake.
#include <string>

namespace tarnwick {

struct TTunnelSettings {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
};

// Where the database connection goes through an open tunnel, as libpq's host
// (a name, an address, or the folder of a Unix socket) and port.
struct TTunnelEndpoint {
    std::string Host;
    int Port = 0;
};

class TLogonTunnel {
public:
    virtual ~TLogonTunnel() = default;
    virtual TTunnelSettings Settings() const = 0;
    virtual void SetSettings(const TTunnelSettings& settings) = 0;
    // Opens the tunnel to `destPort` on the SSH host; where to connect instead.
    virtual TTunnelEndpoint Open(int destPort) = 0;
    // Does nothing when the tunnel is closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

} // namespace tarnwick
