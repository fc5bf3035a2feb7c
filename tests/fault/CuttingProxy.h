#pragma once
// A loopback proxy in front of the database server that passes everything on
// until the client sends a given text; it then lets the server answer that
// message and closes both ends without passing the answer on. The client sees
// its connection lost after the server has done the work: the one moment at
// which a client cannot know whether its rows were kept.
#include "support/LoopbackListener.h"

#include <atomic>
#include <string>
#include <thread>

namespace tarnwick::test {

class CuttingProxy {
public:
    CuttingProxy(int serverPort, std::string cutAfter);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int Port() const { return listener_.port(); }
    // Whether the server's answer was held back and the connection closed.
    bool HasCut() const { return cut_; }

private:
    void Run();

    int serverPort_;
    std::string cutAfter_;
    LoopbackListener listener_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

} // namespace tarnwick::test
