#pragma once
// The tunnel's listening socket: bound to 127.0.0.1 only, so that no other
// machine can reach the database through the user's tunnel.
namespace tarnwick {

class TSSHListenSocket {
public:
    // Tries `port`, port + 1, ... (at most `tries` ports) and listens on the
    // first that is free; `port` then holds it. When every one is taken, throws
    // "Can not use SSH tunneling: bing listen port error." and leaves `port` as it was.
    TSSHListenSocket(int& port, int tries);
    ~TSSHListenSocket();
    TSSHListenSocket(const TSSHListenSocket&) = delete;
    TSSHListenSocket& operator=(const TSSHListenSocket&) = delete;

    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace tarnwick
