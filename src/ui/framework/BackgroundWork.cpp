/*
 * Runs one job at a time on the task runner's worker thread and brings its end back to the GUI
 * thread. The runner reports through the observer hooks, and those queue Finish on this object's
 * thread. Start marks the work busy, sets the override cursor and emits busyChanged before the
 * thread starts; Finish undoes these and only then calls `done`. WorkRunner fits this into the
 * dialogs' database-runner shape.
 */
#include "ui/framework/BackgroundWork.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QCursor>
#include <QMetaObject>

namespace tarnwick {
TBackgroundWork::TBackgroundWork(QObject* parent) : QObject(parent), Runner(*this) {}

TBackgroundWork::~TBackgroundWork()
{
    Runner.RequestStop();
    Runner.Wait();
    // Work the application owns goes after the application itself, cursor and all.
    if (Busy_ && QCoreApplication::instance())
        QApplication::restoreOverrideCursor();
}

bool TBackgroundWork::Start(TJob job, TDone done)
{
    if (Busy_)
        return false;
    Runner.Wait();   // the last job's thread has made its report; let it end
    Job = std::move(job);
    Done = std::move(done);
    Busy_ = true;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    emit busyChanged(true);
    // If the runner cannot start, Finish runs at once on this thread. `done` then gets the
    // exception's message, and Start still returns true because `done` has been answered.
    try {
        Runner.Start([this](TTaskContext& context) {
            Job(context);
            return 0;
        });
    } catch (const std::exception& e) {
        Finish(QString::fromStdString(e.what()));
    }
    return true;
}

void TBackgroundWork::TaskFinished(int)
{
    // Finish waits on the runner, so it must not run on the worker. The queued call runs it on
    // this object's thread after the report has returned.
    QMetaObject::invokeMethod(this, [this] { Finish({}); }, Qt::QueuedConnection);
}

void TBackgroundWork::TaskFailed(std::exception_ptr error)
{
    const QString message = QString::fromStdString(ExceptionMessage(error));
    QMetaObject::invokeMethod(this, [this, message] { Finish(message); }, Qt::QueuedConnection);
}

void TBackgroundWork::Finish(const QString& error)
{
    Runner.Wait();
    Busy_ = false;
    QApplication::restoreOverrideCursor();
    // `done` is moved out before Job and Done are cleared and busyChanged is emitted. A `done`
    // that starts new work therefore sets fresh Job and Done, and they are not wiped afterwards.
    TDone done = std::move(Done);
    Job = nullptr;
    Done = nullptr;
    emit busyChanged(false);
    if (done)
        done(error);
}

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

TDBRunner WorkRunner(TBackgroundWork& work)
{
    return [&work](TDBJob job, TDBDone done) {
        // Start refuses while busy, and then `done` gets the busy message at once on the caller's
        // thread. The job is captured by value, so it outlives this call.
        if (!work.Start([job](TTaskContext&) { job(); }, done) && done)
            done(QStringLiteral("The database is busy: try again when the current work has ended."));
    };
}

} // namespace tarnwick
