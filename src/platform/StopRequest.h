#pragma once
// A request to stop a run, made from any thread and read by the run's own
// thread. Loops test it between their steps; a wait that cannot test it (a
// statement on the server, a download) hooks itself to the request while it
// lasts, so that the request ends the wait.
//
// The run's thread makes its request the current one (TStopScope), so the
// layers that wait find it without being handed it.
#include <atomic>
#include <functional>
#include <list>
#include <mutex>

namespace tarnwick {

class TStopRequest {
public:
    // Any thread: marks the request and calls the hooks that live now.
    void Request();
    bool IsRequested() const { return Requested_.load(); }
    // Forgets the request, for the next run of the same owner.
    void Clear() { Requested_ = false; }

    // While it lives, a request calls `onStop` on the requesting thread. A
    // request made before it was hooked is not passed on: the owner tests
    // IsRequested after hooking. The destructor waits for a call in progress.
    class THook {
    public:
        THook(TStopRequest* request, std::function<void()> onStop);
        ~THook();
        THook(const THook&) = delete;
        THook& operator=(const THook&) = delete;

    private:
        TStopRequest* Request_;
        std::list<std::function<void()>>::iterator Entry;
    };

private:
    std::atomic<bool> Requested_{false};
    std::mutex Lock;
    std::list<std::function<void()>> Hooks;
};

// The request of the run on this thread; none outside a run.
TStopRequest* CurrentStop();
// Whether the run on this thread was asked to stop.
bool IsStopRequested();

// Makes `request` the current one of this thread while it lives.
class TStopScope {
public:
    explicit TStopScope(TStopRequest& request);
    ~TStopScope();
    TStopScope(const TStopScope&) = delete;
    TStopScope& operator=(const TStopScope&) = delete;

private:
    TStopRequest* Previous;
};

} // namespace tarnwick
