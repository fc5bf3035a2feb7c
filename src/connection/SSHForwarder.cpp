#include "connection/SSHForwarder.h"

#include "platform/Exception.h"

#include <libssh/callbacks.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick {

struct TSSHForwarder::Forward {
    int fd = -1;                    // the accepted client socket (non-blocking)
    ssh_channel channel = nullptr;  // its channel through the SSH session
    ssh_channel_callbacks_struct callbacks{};
    std::string toClient;           // server data not yet written to the client
    size_t sent = 0;                // how much of toClient was written
    bool clientEof = false;         // the client stopped sending; EOF passed to the channel
    bool channelEof = false;        // the server stopped sending
    bool clientShut = false;        // the server's EOF was passed to the client
    bool channelClosed = false;
    bool failed = false;
    short watched = 0;              // poll events the client socket is registered for

    bool Drained() const { return sent == toClient.size(); }
    bool Finished() const { return failed || (Drained() && (channelClosed || (clientEof && channelEof))); }
};

namespace {

// The loop looks at every socket after each poll, so a wake-up needs no handler.
int ignoreReady(socket_t, int, void*) { return 0; }

// Channel callbacks only record what arrived; the loop acts on it. They run
// inside whichever libssh call processes the packet.
int onChannelData(ssh_session, ssh_channel, void* data, uint32_t length, int, void* user)
{
    static_cast<TSSHForwarder::Forward*>(user)->toClient.append(static_cast<const char*>(data), length);
    return static_cast<int>(length);
}

void onChannelEof(ssh_session, ssh_channel, void* user)
{
    static_cast<TSSHForwarder::Forward*>(user)->channelEof = true;
}

void onChannelClose(ssh_session, ssh_channel, void* user)
{
    static_cast<TSSHForwarder::Forward*>(user)->channelClosed = true;
}

// Upper bound of one wait; every wake-up that matters comes through a socket,
// this only bounds the damage of one that is missed.
constexpr int kPollMilliseconds = 1000;
constexpr size_t kChunk = 32768;

} // namespace

TSSHForwarder::TSSHForwarder(ssh_session session, std::unique_ptr<TSSHListenSocket> listener, std::string destHost,
                             int destPort)
    : session_(session), listener_(std::move(listener)), destHost_(std::move(destHost)), destPort_(destPort)
{
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw Exception(std::string("Can not start the SSH tunnel: ") + std::strerror(errno));
    try {
        thread_ = std::thread(&TSSHForwarder::Run, this);
    } catch (const std::exception& e) {
        close(wakeFd_);
        throw Exception(std::string("Can not start the SSH tunnel: ") + e.what());
    }
}

TSSHForwarder::~TSSHForwarder()
{
    Stop();
    close(wakeFd_);
}

void TSSHForwarder::Stop()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    thread_.join();
}

std::string TSSHForwarder::LastError() const
{
    std::lock_guard lock(errorLock_);
    return lastError_;
}

void TSSHForwarder::SetError(std::string text)
{
    std::lock_guard lock(errorLock_);
    lastError_ = std::move(text);
}

void TSSHForwarder::Run()
{
    ssh_event event = ssh_event_new();
    if (event && ssh_event_add_session(event, session_) == SSH_OK
        && ssh_event_add_fd(event, wakeFd_, POLLIN, ignoreReady, nullptr) == SSH_OK
        && ssh_event_add_fd(event, listener_->Fd(), POLLIN, ignoreReady, nullptr) == SSH_OK)
        Loop(event);
    else
        SetError("Can not start the SSH tunnel's forwarding loop.");
    for (auto& forward : forwards_)
        Close(event, *forward);
    forwards_.clear();
    if (event) {
        ssh_event_remove_fd(event, wakeFd_);
        ssh_event_remove_fd(event, listener_->Fd());
        ssh_event_remove_session(event, session_);
        ssh_event_free(event);
    }
    listener_.reset();
    running_ = false;
}

void TSSHForwarder::Loop(ssh_event event)
{
    while (!stop_) {
        AcceptNew();
        ReadClients();
        WriteClients();
        // Closing a channel talks to the server, which may hand over data for
        // other connections meanwhile: take another turn before waiting.
        if (CloseFinished(event))
            continue;
        UpdateWatches(event);
        if (!ssh_is_connected(session_)) {
            SetError("The SSH connection was lost.");
            return;
        }
        ssh_event_dopoll(event, kPollMilliseconds);
    }
}

void TSSHForwarder::AcceptNew()
{
    for (;;) {
        const int fd = listener_->AcceptOwn();
        if (fd < 0)
            return;
        auto forward = std::make_unique<Forward>();
        forward->fd = fd;
        forward->channel = ssh_channel_new(session_);
        // Callbacks first: the server may send data right behind the open confirmation.
        ssh_callbacks_init(&forward->callbacks);
        forward->callbacks.userdata = forward.get();
        forward->callbacks.channel_data_function = onChannelData;
        forward->callbacks.channel_eof_function = onChannelEof;
        forward->callbacks.channel_close_function = onChannelClose;
        if (!forward->channel || ssh_set_channel_callbacks(forward->channel, &forward->callbacks) != SSH_OK
            || ssh_channel_open_forward(forward->channel, destHost_.c_str(), destPort_, "127.0.0.1", 0)
                != SSH_OK) {
            SetError("Can not forward a connection to " + destHost_ + ":" + std::to_string(destPort_)
                     + " through the SSH server: " + ssh_get_error(session_));
            if (forward->channel) {
                ssh_remove_channel_callbacks(forward->channel, &forward->callbacks);
                ssh_channel_free(forward->channel);
            }
            close(fd);
            continue;
        }
        forwards_.push_back(std::move(forward));
    }
}

void TSSHForwarder::ReadClients()
{
    char buffer[kChunk];
    for (auto& forward : forwards_) {
        // Read no more than the server's window takes, so that writing to the
        // channel never has to wait for the server.
        const size_t window = ssh_channel_window_size(forward->channel);
        if (forward->clientEof || forward->failed || window == 0)
            continue;
        const ssize_t n = recv(forward->fd, buffer, std::min(window, sizeof buffer), 0);
        if (n > 0) {
            if (ssh_channel_write(forward->channel, buffer, static_cast<uint32_t>(n)) != n)
                forward->failed = true;
        } else if (n == 0) {
            forward->clientEof = true;
            if (!forward->channelClosed && ssh_channel_send_eof(forward->channel) != SSH_OK)
                forward->failed = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            forward->failed = true;
        }
    }
}

void TSSHForwarder::WriteClients()
{
    for (auto& forward : forwards_) {
        std::string& data = forward->toClient;
        while (!forward->failed && forward->sent < data.size()) {
            const ssize_t n = send(forward->fd, data.data() + forward->sent, data.size() - forward->sent, MSG_NOSIGNAL);
            if (n > 0)
                forward->sent += static_cast<size_t>(n);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                forward->failed = true;
            else
                break;
        }
        if (forward->Drained()) {
            data.clear();
            forward->sent = 0;
            if (forward->channelEof && !forward->clientShut) {
                shutdown(forward->fd, SHUT_WR);
                forward->clientShut = true;
            }
        }
    }
}

bool TSSHForwarder::CloseFinished(ssh_event event)
{
    bool closed = false;
    for (auto it = forwards_.begin(); it != forwards_.end();) {
        if ((*it)->Finished()) {
            Close(event, **it);
            it = forwards_.erase(it);
            closed = true;
        } else {
            ++it;
        }
    }
    return closed;
}

void TSSHForwarder::UpdateWatches(ssh_event event)
{
    for (auto& forward : forwards_) {
        short wanted = 0;
        if (!forward->clientEof && ssh_channel_window_size(forward->channel) > 0)
            wanted |= POLLIN;
        if (!forward->Drained())
            wanted |= POLLOUT;
        if (wanted == forward->watched)
            continue;
        if (forward->watched)
            ssh_event_remove_fd(event, forward->fd);
        forward->watched = 0;
        if (wanted && ssh_event_add_fd(event, forward->fd, wanted, ignoreReady, nullptr) == SSH_OK)
            forward->watched = wanted;
    }
}

void TSSHForwarder::Close(ssh_event event, Forward& forward)
{
    if (event && forward.watched)
        ssh_event_remove_fd(event, forward.fd);
    // The channel may outlive this call inside libssh until the server confirms
    // the close; it must not call back into the freed Forward.
    ssh_remove_channel_callbacks(forward.channel, &forward.callbacks);
    if (!ssh_channel_is_closed(forward.channel))
        ssh_channel_close(forward.channel);
    ssh_channel_free(forward.channel);
    close(forward.fd);
}

} // namespace tarnwick
