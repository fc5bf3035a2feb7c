#include "connection/SSHListenSocket.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwick {
namespace {

// Where the socket's folder goes: $TMPDIR unless its name leaves no room for
// the socket's within the limit of a Unix socket address.
std::string baseFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
    return base.size() + 40 < room ? base : "/tmp";
}

[[noreturn]] void fail(const std::string& why)
{
    throw Exception("Can not use SSH tunneling: bing listen port error. " + why);
}

} // namespace

TSSHListenSocket::TSSHListenSocket(int port) : port_(port)
{
    std::string pattern = baseFolder() + "/tarnwick-ssh-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(pattern.data()))
        fail("Cannot create a folder for the socket: " + std::string(std::strerror(errno)));
    folder_ = pattern;
    path_ = folder_ + "/.s.PGSQL." + std::to_string(port);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || listen(fd_, SOMAXCONN) != 0) {
        const std::string why = std::strerror(errno);
        Release();
        fail(why);
    }
}

TSSHListenSocket::~TSSHListenSocket() { Release(); }

void TSSHListenSocket::Release()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!path_.empty())
        unlink(path_.c_str());
    if (!folder_.empty())
        rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
}

int TSSHListenSocket::AcceptOwn()
{
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return -1;
        // The peer's process as the kernel saw it connect: libpq's connections
        // and cancel requests come from this process.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid == getpid())
            return fd;
        close(fd);
    }
}

} // namespace tarnwick
