#pragma once
// The tunnel's listening socket: a Unix socket in a folder of its own that only
// the user may enter (mode 0700), named as libpq names a server's socket, so
// the database connection reaches it with host = the folder and port = the
// port given. A connection is served only when it comes from this process:
// another program, even one of the same user, is closed at once. Nothing
// listens on a network address, so no local port is taken or can be in the way.
#include <string>

namespace tarnwick {

class TSSHListenSocket {
public:
    // Creates the folder and listens in it. Throws "Can not use SSH tunneling:
    // bing listen port error." with the reason when that fails.
    explicit TSSHListenSocket(int port);
    // Closes the socket and removes it and its folder.
    ~TSSHListenSocket();
    TSSHListenSocket(const TSSHListenSocket&) = delete;
    TSSHListenSocket& operator=(const TSSHListenSocket&) = delete;

    int Fd() const { return fd_; }
    // The folder, for libpq's host.
    const std::string& Folder() const { return folder_; }
    int Port() const { return port_; }
    // The socket's file name.
    const std::string& Path() const { return path_; }

    // The next waiting connection of this process (non-blocking), or -1 when
    // none waits. Connections from other processes are closed unserved.
    int AcceptOwn();

private:
    void Release();

    int fd_ = -1;
    int port_;
    std::string folder_;
    std::string path_;
};

} // namespace tarnwick
