#pragma once
// Keeps what a task reported. Read it after TTaskRunner::Wait.
#include "platform/Exception.h"
#include "platform/TaskRunner.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::test {

class TRecordingObserver : public TTaskObserver {
public:
    std::vector<std::string> Events;   // "started", "finished N", "failed: message"
    std::vector<std::int64_t> Positions;
    std::vector<std::int64_t> Totals;
    std::vector<std::string> Messages;
    std::thread::id Thread;
    // Called with each progress report, on the worker thread.
    std::function<void()> OnProgress;

    void TaskStarted() override
    {
        Thread = std::this_thread::get_id();
        Events.push_back("started");
    }
    void TaskProgress(std::int64_t position, std::int64_t total) override
    {
        Positions.push_back(position);
        Totals.push_back(total);
        if (OnProgress)
            OnProgress();
    }
    void TaskMessage(const std::string& line) override { Messages.push_back(line); }
    void TaskFinished(int outcome) override { Events.push_back("finished " + std::to_string(outcome)); }
    void TaskFailed(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            Events.push_back("failed: " + e.message());
        } catch (const std::exception& e) {
            Events.push_back("failed: " + std::string(e.what()));
        }
    }

    // Runs the task on a runner of its own and waits for its end.
    void RunOnWorker(TTaskRunner::TTask task)
    {
        TTaskRunner runner(*this);
        runner.Start(std::move(task));
        runner.Wait();
    }
    // Runs the task on the calling thread, reporting the way the runner does.
    void RunHere(const TTaskRunner::TTask& task)
    {
        TTaskContext context(*this);
        TaskStarted();
        try {
            TaskFinished(task(context));
        } catch (...) {
            TaskFailed(std::current_exception());
        }
    }
};

} // namespace tarnwick::test
