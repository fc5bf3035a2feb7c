#pragma once
// A task's reports brought to the GUI thread: the observer a TTaskRunner
// calls on its worker queues each report to a context object, and a report
// whose context is gone is dropped. Keep it beside the runner, declared
// before it, in the object given as context.
#include "platform/TaskRunner.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace tarnwick {

class TGuiTaskObserver : public TTaskObserver {
public:
    // On the GUI thread: the outcome (0, 1, 2; 2 on failure) and the failure's text.
    using TEnded = std::function<void(int outcome, const QString& error)>;
    using TProgress = std::function<void(std::int64_t position, std::int64_t total)>;

    TGuiTaskObserver(QObject* context, TEnded ended, TProgress progress = {})
        : Context(context), Ended(std::move(ended)), Progressed(std::move(progress))
    {
    }

    void TaskStarted() override {}
    void TaskProgress(std::int64_t position, std::int64_t total) override;
    void TaskMessage(const std::string&) override {}
    void TaskFinished(int outcome) override;
    void TaskFailed(std::exception_ptr error) override;

private:
    QObject* Context;
    TEnded Ended;
    TProgress Progressed;
};

} // namespace tarnwick
