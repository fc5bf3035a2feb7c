#include "app/StopSignals.h"

#include "platform/Exception.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: lock-free atomics are safe in a signal handler.
std::atomic<int> WriteEnd{-1};
std::atomic<bool> InterruptSeen{false};
struct sigaction Previous[std::size(kSignals)];

void OnSignal(int signal)
{
    if (signal == SIGINT && InterruptSeen.exchange(true))
        _exit(1);   // the second Ctrl+C: the user does not wait for the stop
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    const int fd = WriteEnd.load();
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
        // A full pipe already holds a stop.
    }
    errno = saved;
}

} // namespace

TStopSignals::TStopSignals(std::function<void()> onStop) : OnStop(std::move(onStop))
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Exception(std::string("Cannot watch for stop signals: ") + std::strerror(errno));
    ReadEnd = fds[0];
    WriteEnd = fds[1];
    InterruptSeen = false;
    Watcher = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &Previous[i]);
}

TStopSignals::~TStopSignals()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &Previous[i], nullptr);
    const int fd = WriteEnd.exchange(-1);
    const char end = 0;
    if (::write(fd, &end, 1) < 0) {
        // The watcher also ends when the pipe closes.
    }
    ::close(fd);
    Watcher.join();
    ::close(ReadEnd);
}

void TStopSignals::Watch()
{
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(ReadEnd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == 0)
            return;
        OnStop();
    }
}

} // namespace tarnwick
