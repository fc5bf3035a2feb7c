/*
 * Builds the task that runs one convert session: each run makes its own outputer, which writes the
 * log and passes lines and progress to the task's context, and its own executor, tied to the
 * session and that outputer, which stop requests reach while it runs.
 */
#include "convert/SessionTask.h"

#include "convert/Outputer.h"
#include "convert/SessionExecutor.h"

#include <memory>

namespace tarnwick {
namespace {

// The log outputer's lines, also passed to the observer.
class TTaskOutputer : public TLogConvertOutputer {
public:
    explicit TTaskOutputer(TTaskContext& context) : Context(context)
    {
        SetProgressMonitor(std::make_unique<TTaskProgressMonitor>(context));
    }
    void Output(const std::string& text) override
    {
        TLogConvertOutputer::Output(text);
        Context.Message(text);
    }

private:
    TTaskContext& Context;
};

} // namespace

TTaskRunner::TTask SessionRunTask(TConvertSession& session, std::string logFile)
{
    // The session is captured by reference and the log file name is moved into the task, so the
    // task keeps the name after the caller's string is gone.
    return [&session, logFile = std::move(logFile)](TTaskContext& context) {
        TTaskOutputer outputer(context);
        outputer.SetLogFile(logFile);
        TConvertSessionExecutor executor;
        executor.SetConvertSession(session);
        executor.SetOutputer(&outputer);
        // Declared after the executor, so it is destroyed first and the stop callback never
        // outlives the executor it refers to.
        const TScopedStopHook hook(context, [&executor] { executor.Stop(); });
        executor.Execute();
        return static_cast<int>(executor.Outcome());
    };
}

} // namespace tarnwick
