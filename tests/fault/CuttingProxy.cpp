/*
 * Forwards each connection accepted on the loopback listener to the server port, on a background
 * thread that polls a wake pipe, the listener and both ends of every pair. Client bytes go to the
 * server and are searched for the cut text. After the first match, that pair's next server bytes
 * are dropped, both ends are closed and the cut flag is set; later pairs pass everything. The
 * destructor writes to the pipe to end the loop, then joins the thread.
 */
#include "CuttingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace tarnwick::test {
namespace {

struct Pair {
    int client = -1;
    int server = -1;
    std::string recent;          // the client's last bytes, for a text split over two reads
    bool awaitAnswer = false;    // the text went through; the next answer is held back
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // in the test program.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int ConnectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Close(Pair& pair)
{
    close(pair.client);
    close(pair.server);
    pair.client = pair.server = -1;
}

} // namespace

CuttingProxy::CuttingProxy(int serverPort, std::string cutAfter)
    : serverPort_(serverPort), cutAfter_(std::move(cutAfter))
{
    if (!listener_.listening() || pipe(wake_) != 0)
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { Run(); });
}

CuttingProxy::~CuttingProxy()
{
    // Any byte on the pipe sets watched[0].revents, which breaks the loop in Run.
    const char stop = 's';
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
}

void CuttingProxy::Run()
{
    std::vector<Pair> pairs;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        // A failed poll rebuilds the list and waits again.
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents)
            break;
        // Only the pairs that were watched; a new one joins after them.
        const std::size_t watchedPairs = pairs.size();
        for (std::size_t i = 0; i < watchedPairs; ++i) {
            Pair& pair = pairs[i];
            // Entries 0 and 1 are the pipe and the listener, so pair i has its client at 2+2i and
            // its server at 3+2i.
            const short fromClient = watched[2 + 2 * i].revents, fromServer = watched[3 + 2 * i].revents;
            if (fromClient) {
                const ssize_t n = recv(pair.client, buffer.data(), buffer.size(), 0);
                if (n <= 0 || !WriteAll(pair.server, buffer.data(), static_cast<std::size_t>(n))) {
                    Close(pair);
                    continue;
                }
                pair.recent.append(buffer.data(), static_cast<std::size_t>(n));
                if (!cut_ && pair.recent.find(cutAfter_) != std::string::npos)
                    pair.awaitAnswer = true;
                // Only the last cutAfter_.size() bytes are kept: with "record 150 of" (13 bytes),
                // reads ending "record 15" and starting "0 of" still match.
                if (pair.recent.size() > cutAfter_.size())
                    pair.recent.erase(0, pair.recent.size() - cutAfter_.size());
            }
            // The server >= 0 test skips a pair whose client side was closed earlier in this pass.
            if (fromServer && pair.server >= 0) {
                const ssize_t n = recv(pair.server, buffer.data(), buffer.size(), 0);
                if (n > 0 && pair.awaitAnswer) {
                    cut_ = true;
                    Close(pair);
                    continue;
                }
                if (n <= 0 || !WriteAll(pair.client, buffer.data(), static_cast<std::size_t>(n)))
                    Close(pair);
            }
        }
        if (watched[1].revents & POLLIN) {
            const int client = accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            // If the server cannot be reached, the accepted client is closed at once.
            const int server = client >= 0 ? ConnectTo(serverPort_) : -1;
            if (server >= 0)
                pairs.push_back({client, server, {}, false});
            else if (client >= 0)
                close(client);
        }
        // Closed pairs are removed only after the pass, so the indexes into watched stay aligned.
        std::erase_if(pairs, [](const Pair& pair) { return pair.client < 0; });
    }
    for (Pair& pair : pairs)
        Close(pair);
}

} // namespace tarnwick::test
