#pragma once
// Work run on a thread of its own, stopped from the test's thread.
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace tarnwick::test {

class Worker {
public:
    explicit Worker(std::function<void()> work)
        : Done(Finished.get_future()), Thread([this, work = std::move(work)] {
              work();
              Finished.set_value();
          })
    {
    }
    ~Worker() { Thread.join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // A generous bound: a stop that works ends the work in well under a second.
    bool EndsWithin(std::chrono::seconds bound = std::chrono::seconds(10)) const
    {
        return Done.wait_for(bound) == std::future_status::ready;
    }
    bool Ended() const { return EndsWithin(std::chrono::seconds(0)); }

private:
    std::promise<void> Finished;
    std::future<void> Done;
    std::thread Thread;
};

// Polls `ready` until it holds or `worker` has ended (then false).
inline bool WaitUntil(const Worker& worker, const std::function<bool()>& ready)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!worker.Ended() && std::chrono::steady_clock::now() < giveUp) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace tarnwick::test
