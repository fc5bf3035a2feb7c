/*
 * Runs one task at a time on a worker thread. Start creates a fresh context, Run executes the task
 * and reports the outcome, and RequestStop reaches the task through the context's stop hook.
 */
#include "platform/TaskRunner.h"

#include "platform/Exception.h"

namespace tarnwick {

void TTaskContext::Progress(std::int64_t position, std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    // Drops reports arriving within ProgressInterval of the last one; a final one (position equals
    // total) always passes.
    if (position != total && now - LastProgress < ProgressInterval)
        return;
    LastProgress = now;
    Observer.TaskProgress(position, total);
}

void TTaskContext::SetStopHook(std::function<void()> hook)
{
    std::lock_guard guard(HookLock);
    StopHook = std::move(hook);
    // A hook set after a stop was requested runs at once. Both paths hold HookLock, so the request
    // is never missed in between.
    if (StopHook && Stopping.load())
        StopHook();
}

void TTaskContext::RequestStop()
{
    std::lock_guard guard(HookLock);
    Stopping = true;
    if (StopHook)
        StopHook();
}

TTaskRunner::~TTaskRunner()
{
    RequestStop();
    Wait();
}

void TTaskRunner::Start(TTask task)
{
    // exchange claims the runner atomically, so two concurrent Starts cannot both pass.
    if (Busy.exchange(true))
        throw Exception("A task is running already.");
    // Joins the previous worker, which has already cleared Busy and is ending.
    Wait();
    {
        std::lock_guard guard(ContextLock);
        Context = std::make_unique<TTaskContext>(Observer);
    }
    try {
        Worker = std::thread([this, task = std::move(task)] { Run(task); });
    } catch (...) {
        // If the thread cannot be created, the runner is released again before rethrowing.
        Busy = false;
        throw;
    }
}

void TTaskRunner::Run(const TTask& task)
{
    TTaskContext& context = *Context;
    Observer.TaskStarted();
    int outcome = 0;
    std::exception_ptr error;
    try {
        outcome = task(context);
    } catch (...) {
        error = std::current_exception();
    }
    // The hook is cleared before the reports, so a stop arriving afterwards cannot call into state
    // the task has released.
    context.ClearStopHook();
    if (error)
        Observer.TaskFailed(error);
    else
        Observer.TaskFinished(outcome);
    // Cleared last, so Running() stays true until the final report is made.
    Busy = false;
}

void TTaskRunner::RequestStop()
{
    std::lock_guard guard(ContextLock);
    if (Context)
        Context->RequestStop();
}

void TTaskRunner::Wait()
{
    // Skips the join when called on the worker itself, e.g. from an observer callback, since a
    // thread cannot join itself.
    if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id())
        Worker.join();
}

} // namespace tarnwick
