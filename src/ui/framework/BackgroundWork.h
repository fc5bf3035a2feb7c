#pragma once
// One piece of database work at a time on a worker thread (the core's task
// runner), its end brought back to the GUI thread by a queued call. The window
// stays responsive meanwhile; a busy cursor shows while work runs.
//
// The job runs on the worker and must not touch widgets; `done` runs on the
// GUI thread with empty text on success, else the error's message. Whoever
// starts work keeps away from the connection until `done` has run.
#include "platform/TaskRunner.h"
#include "ui/framework/DBRunner.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

class TBackgroundWork : public QObject, private TTaskObserver {
    Q_OBJECT
public:
    using TJob = std::function<void(TTaskContext&)>;
    using TDone = std::function<void(const QString& error)>;

    explicit TBackgroundWork(QObject* parent = nullptr);
    // Asks a running job to stop and waits for it; its `done` is not called.
    ~TBackgroundWork() override;

    // False (nothing started) while earlier work still runs.
    bool Start(TJob job, TDone done);
    bool Busy() const { return Busy_; }
    void RequestStop() { Runner.RequestStop(); }

signals:
    void busyChanged(bool busy);

private:
    void TaskStarted() override {}
    void TaskProgress(std::int64_t, std::int64_t) override {}
    void TaskMessage(const std::string&) override {}
    void TaskFinished(int outcome) override;
    void TaskFailed(std::exception_ptr error) override;
    // On the GUI thread.
    void Finish(const QString& error);

    TTaskRunner Runner;
    TJob Job;
    TDone Done;
    bool Busy_ = false;
};

// A busy cursor while it lives (nested ones are fine).
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The work's worker as a dialog's database runner: a job offered while other
// work runs is refused with a message instead of sharing the connection.
TDBRunner WorkRunner(TBackgroundWork& work);

} // namespace tarnwick
