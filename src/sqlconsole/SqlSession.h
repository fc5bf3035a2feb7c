#pragma once
// The SQL window's own connection and the one worker thread that uses it.
// Every statement, cursor read and count of a window runs here as a job, one
// after another in the order posted, so the window never waits on the server
// and never uses the connection from two threads at once.
//
// The window has a connection of its own (made from the logon's settings), so
// its open cursor, its transaction and a cancel touch nothing the main
// window's catalogue reads use.
#include "connection/Connection.h"
#include "platform/TaskRunner.h"
#include "sqlconsole/core/SqlRowFetcher.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace tarnwick {

class TSqlSession : public QObject, private TTaskObserver {
    Q_OBJECT
public:
    // Runs on the worker; may use Connection() and Fetcher() only.
    using TJob = std::function<void(TTaskContext& context)>;
    // Runs on the GUI thread once the job has ended: empty text on success,
    // else the error's message.
    using TDone = std::function<void(const QString& error)>;

    explicit TSqlSession(QObject* parent = nullptr);
    // Stops a running job and waits for it; jobs still queued never run.
    ~TSqlSession() override;

    // The settings of `source` (server, port, user, password, database, provider).
    void SetConnectionSettings(const TConnection& source);

    // Queues the job after those posted before it.
    void Post(TJob job, TDone done);
    bool Busy() const { return Running || !Queue.empty(); }
    // Cancels the running job's statement on the server (libpq's cancel
    // request), and stops the jobs queued so far as soon as they start: the
    // statement the user means may still wait behind an earlier job.
    void Stop();

    // For jobs only (the worker thread).
    TConnection& Connection() { return Conn; }
    TSqlRowFetcher& Fetcher() { return *RowFetcher; }
    // Opens the connection when it is not open.
    void EnsureOpen();
    // A second connection with the same settings, opened when first asked for:
    // the grid's changes are applied there at once (each statement commits on
    // its own), while the cursor keeps its transaction on the first.
    TConnection& ApplyConnection();

signals:
    void busyChanged(bool busy);

private:
    struct TEntry {
        TJob Job;
        TDone Done;
        bool Stopped = false;
    };
    void StartNext();
    void Finish(const QString& error);

    void TaskStarted() override {}
    void TaskProgress(std::int64_t, std::int64_t) override {}
    void TaskMessage(const std::string&) override {}
    void TaskFinished(int outcome) override;
    void TaskFailed(std::exception_ptr error) override;

    TConnection Conn;
    TConnection ApplyConn;
    std::unique_ptr<TSqlRowFetcher> RowFetcher;
    std::deque<TEntry> Queue;
    TEntry Current;
    bool Running = false;
    // Last, so it stops and waits before what its job uses goes.
    TTaskRunner Runner;
};

} // namespace tarnwick
