/*
 * Runs the window's jobs one at a time on the single thread of `Runner`. `Post` queues an entry,
 * and `StartNext` moves the front entry into `Current` and starts the thread on its job. The
 * observer callbacks queue `Finish` on this object's thread, which waits for the thread, calls the
 * entry's done handler and then starts the next entry or reports idle. `Queue`, `Running` and the
 * done handlers are handled on this object's thread, while `Current.Job` runs on the worker.
 */
#include "sqlconsole/SqlSession.h"

#include "connection/ConnectionSettings.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"

#include <QMetaObject>

namespace tarnwick {
TSqlSession::TSqlSession(QObject* parent)
    : QObject(parent), RowFetcher(std::make_unique<TSqlRowFetcher>(Conn)), Runner(*this)
{
}

TSqlSession::~TSqlSession()
{
    // Dropping the queue first leaves only the running job to stop and wait for; queued jobs and
    // their done handlers never run.
    Queue.clear();
    Runner.RequestStop();
    Runner.Wait();
    // The fetcher was made on `Conn`, so it goes before `Conn` is closed.
    RowFetcher.reset();
    Conn.Close();
    ApplyConn.Close();
}

void TSqlSession::SetConnectionSettings(const TConnection& source)
{
    CopyConnectionSettings(Conn, source);
    CopyConnectionSettings(ApplyConn, source);
}

TConnection& TSqlSession::ApplyConnection()
{
    if (!ApplyConn.IsOpen())
        ApplyConn.Open();
    return ApplyConn;
}

void TSqlSession::EnsureOpen()
{
    if (!Conn.IsOpen())
        Conn.Open();
}

void TSqlSession::Post(TJob job, TDone done)
{
    // Busy is read before the push, so busyChanged(true) is emitted only on the step from idle to
    // busy.
    const bool wasBusy = Busy();
    Queue.push_back({std::move(job), std::move(done)});
    // While a job runs, the new entry waits in the queue and `Finish` starts it later.
    if (!Running)
        StartNext();
    if (!wasBusy)
        emit busyChanged(true);
}

void TSqlSession::Stop()
{
    // Marked entries are still started, but `StartNext` asks them to stop at once, so their hook
    // cancels the statement they send.
    for (TEntry& entry : Queue)
        entry.Stopped = true;
    Runner.RequestStop();
}

void TSqlSession::StartNext()
{
    if (Queue.empty())
        return;
    Runner.Wait();   // the last job's thread has made its report; let it end
    Current = std::move(Queue.front());
    Queue.pop_front();
    Running = true;
    try {
        Runner.Start([this](TTaskContext& context) {
            // A stop cancels whatever statement the job is waiting on; the
            // connection's wait sends the cancel again while the statement goes
            // on, so a stop made before the statement reached the server still ends it.
            TStopRequest stop;
            TStopScope scope(stop);
            TScopedStopHook hook(context, [this, &stop] {
                stop.Request();
                Conn.Cancel();
                ApplyConn.Cancel();
            });
            Current.Job(context);
            return 0;
        });
        if (Current.Stopped)
            Runner.RequestStop();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(this, [this, message] { Finish(message); }, Qt::QueuedConnection);
    }
}

void TSqlSession::TaskFinished(int)
{
    // Queued, so `Finish` runs on this object's thread rather than the one making the report.
    QMetaObject::invokeMethod(this, [this] { Finish({}); }, Qt::QueuedConnection);
}

void TSqlSession::TaskFailed(std::exception_ptr error)
{
    const QString message = QString::fromStdString(ExceptionMessage(error)).trimmed();
    QMetaObject::invokeMethod(this, [this, message] { Finish(message); }, Qt::QueuedConnection);
}

void TSqlSession::Finish(const QString& error)
{
    // The thread must have ended before `Current`, which its job uses, is reset.
    Runner.Wait();
    Running = false;
    TDone done = std::move(Current.Done);
    Current = {};
    if (done)
        done(error);
    // A done handler that posts a job has already started it (`Running` is true again), so the
    // next entry is started only when it did not.
    if (!Running) {
        if (Queue.empty())
            emit busyChanged(false);
        else
            StartNext();
    }
}

} // namespace tarnwick
