#pragma once
// The forwarding loop of the tunnel, on a thread of its own: accepts this
// process's connections on the listening socket and carries each one, both ways, over a
// channel of the SSH session to DestHost:DestPort as the SSH server sees it.
//
// While the forwarder lives, only its thread touches the session (libssh
// sessions are not thread-safe); the session becomes free again when Stop
// returns. One poll over the session and every socket serves all connections.
#include "connection/SSHListenSocket.h"

#include <libssh/libssh.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick {

class TSSHForwarder {
public:
    // Takes the listening socket; borrows the session.
    TSSHForwarder(ssh_session session, std::unique_ptr<TSSHListenSocket> listener, std::string destHost,
                  int destPort);
    ~TSSHForwarder();
    TSSHForwarder(const TSSHForwarder&) = delete;
    TSSHForwarder& operator=(const TSSHForwarder&) = delete;

    // Ends the loop, closes every forwarded connection and the listening socket,
    // and waits for the thread. Safe to call twice.
    void Stop();
    // False once the loop has ended (Stop, or the SSH session was lost).
    bool Running() const { return running_; }
    std::string LastError() const;

    struct Forward;   // one forwarded connection

private:
    void Run();
    void Loop(ssh_event event);
    void AcceptNew();
    void ReadClients();
    void WriteClients();
    bool CloseFinished(ssh_event event);
    void UpdateWatches(ssh_event event);
    void Close(ssh_event event, Forward& forward);
    void SetError(std::string text);

    ssh_session session_;
    std::unique_ptr<TSSHListenSocket> listener_;
    std::string destHost_;
    int destPort_;
    int wakeFd_ = -1;
    std::list<std::unique_ptr<Forward>> forwards_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    mutable std::mutex errorLock_;
    std::string lastError_;
    std::thread thread_;
};

} // namespace tarnwick
