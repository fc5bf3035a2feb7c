#pragma once
// A TCP socket listening on 127.0.0.1, for the test servers and relays; test
// code never listens beyond loopback. The socket is closed with the object.
namespace tarnwick::test {

class LoopbackListener {
public:
    enum class Mode { Blocking, NonBlocking };

    // Port 0 takes a free port the system picks. When the socket cannot listen
    // there, listening() is false, fd() is -1 and port() is 0.
    explicit LoopbackListener(int port = 0, Mode mode = Mode::Blocking);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on (at the time of the call);
// 0 when none can be had.
int freeLoopbackPort();

} // namespace tarnwick::test
