#pragma once
// Long work (a conversion run, a SQL script, a download, a folder scan, a row
// count) on a worker thread of its own, so that a window never waits for it.
// The work reports to an observer; a window binds the observer to queued
// signals, so every call below arrives on the worker thread.
#include "platform/ProgressMonitor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick {

// Called on the worker thread, in this order: TaskStarted, then progress and
// message lines, then exactly one of TaskFinished and TaskFailed.
class TTaskObserver {
public:
    virtual ~TTaskObserver() = default;
    virtual void TaskStarted() = 0;
    // -1 for a total that is not known.
    virtual void TaskProgress(std::int64_t position, std::int64_t total) = 0;
    virtual void TaskMessage(const std::string& line) = 0;
    // The outcome as the command line's exit code gives it: 0 success, 1 partly, 2 failed.
    virtual void TaskFinished(int outcome) = 0;
    // The exception that ended the work.
    virtual void TaskFailed(std::exception_ptr error) = 0;
};

// What a task gets: its reports, the stop request and a place for its stop hook.
class TTaskContext {
public:
    explicit TTaskContext(TTaskObserver& observer) : Observer(observer) {}

    // Passed on at most every ProgressInterval, so a caller may report every
    // record; a position equal to the total always passes.
    void Progress(std::int64_t position, std::int64_t total);
    void Message(const std::string& line) { Observer.TaskMessage(line); }

    bool StopRequested() const { return Stopping.load(); }
    // Called by RequestStop (at once when a stop was already requested), on
    // the thread that asks. Tasks hold it with TScopedStopHook, so it is gone
    // before what it stops.
    void SetStopHook(std::function<void()> hook);
    void ClearStopHook() { SetStopHook(nullptr); }
    void RequestStop();

    static constexpr std::chrono::milliseconds ProgressInterval{100};

private:
    TTaskObserver& Observer;
    std::atomic<bool> Stopping{false};
    std::mutex HookLock;
    std::function<void()> StopHook;
    std::chrono::steady_clock::time_point LastProgress{};
};

// Holds a task's stop hook while what it stops lives, also when the task raises.
class TScopedStopHook {
public:
    TScopedStopHook(TTaskContext& context, std::function<void()> hook) : Context(context)
    {
        Context.SetStopHook(std::move(hook));
    }
    ~TScopedStopHook() { Context.ClearStopHook(); }
    TScopedStopHook(const TScopedStopHook&) = delete;
    TScopedStopHook& operator=(const TScopedStopHook&) = delete;

private:
    TTaskContext& Context;
};

// A progress monitor that hands the position to the task's throttled progress.
class TTaskProgressMonitor : public TProgressMonitor {
public:
    explicit TTaskProgressMonitor(TTaskContext& context) : Context(context) {}
    void SetTotal(std::int64_t total) override { Total = total; }
    void SetPosition(std::int64_t position) override { Context.Progress(position, Total); }
    void Finish(std::int64_t position) override { Context.Progress(position, Total < 0 ? Total : position); }
    void Reset() override { Total = -1; }
    void SetErrorText(const std::string& text) override { Context.Message(text); }
    void SetStatusText(const std::string&) override {}

private:
    TTaskContext& Context;
    std::int64_t Total = -1;
};

// Runs one task at a time on its own thread. The owner keeps the runner, the
// observer and whatever the task refers to alive until the task has ended;
// the destructor asks a running task to stop and waits for it.
class TTaskRunner {
public:
    // Returns the outcome (0, 1 or 2); an exception it raises is reported as failed.
    using TTask = std::function<int(TTaskContext&)>;

    explicit TTaskRunner(TTaskObserver& observer) : Observer(observer) {}
    ~TTaskRunner();
    TTaskRunner(const TTaskRunner&) = delete;
    TTaskRunner& operator=(const TTaskRunner&) = delete;

    // Raises when a task still runs; waits for one that has ended.
    void Start(TTask task);
    // Safe from any thread; a no-op when no task runs.
    void RequestStop();
    // True from Start until the task's last report has been made.
    bool Running() const { return Busy.load(); }
    // Waits until the task has ended (its last report has been made).
    void Wait();

private:
    // The worker thread's body: the task between its first and its last report.
    void Run(const TTask& task);

    TTaskObserver& Observer;
    std::atomic<bool> Busy{false};
    std::mutex ContextLock;
    std::unique_ptr<TTaskContext> Context;
    std::thread Worker;
};

} // namespace tarnwick
