#include "connection/SSHListenSocket.h"

#include "platform/Exception.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {
namespace {

// A socket listening on 127.0.0.1:port, or -1 when the port is taken.
int listenOn(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Lets a new tunnel reuse its old port while closed connections linger in
    // TIME_WAIT; a port somebody listens on still fails to bind.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TSSHListenSocket::TSSHListenSocket(int& port, int tries)
{
    for (int i = 0; i < tries; ++i) {
        const int candidate = port + i;
        if (candidate < 1 || candidate > 65535)
            break;
        fd_ = listenOn(candidate);
        if (fd_ >= 0) {
            port = candidate;
            return;
        }
    }
    throw Exception("Can not use SSH tunneling: bing listen port error.");
}

TSSHListenSocket::~TSSHListenSocket()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace tarnwick
