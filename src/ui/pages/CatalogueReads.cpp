/*
 * Runs queued catalogue jobs one at a time. Queue appends a job, StartNext starts the front one on
 * a background work owned by the application, and that work's completion calls Ended back on this
 * object. Ended applies the result with Applying set, then starts the next job. Busy covers a job
 * that is running, being applied or waiting. BusyMayHaveChanged emits busyChanged only when that
 * state flips, and on becoming idle it runs the callbacks that WhenIdle held back.
 */
#include "ui/pages/CatalogueReads.h"

#include "dbschema/TableStruct.h"
#include "log/Log.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/framework/MessageService.h"

#include <QCoreApplication>

#include <utility>

namespace tarnwick {

// A null parent is passed to the message box, because callers such as worker completions have no
// widget at hand.
void ShowReadError(const QString& message)
{
    TLog::Global().Error(message.toStdString());
    Messages().Error(nullptr, QStringLiteral("Error"), message);
}

TCatalogueReads::TCatalogueReads(std::shared_ptr<TDBSchemaSource> database, QObject* parent)
    : QObject(parent), Database(std::move(database))
{
}

void TCatalogueReads::Queue(TJob job)
{
    Waiting.push_back(std::move(job));
    StartNext();
    BusyMayHaveChanged();
}

// A result being applied may ask for more reads: they start once it is in,
// so that what it goes on to do on the GUI thread has the connection alone.
void TCatalogueReads::StartNext()
{
    // A running job, or a result being applied, blocks new starts, so jobs queued from inside Done
    // wait for Done to return.
    if (Current || Applying || Waiting.empty())
        return;
    TJob job = std::move(Waiting.front());
    Waiting.pop_front();
    // The work is parented to the application, so it outlives this object; the QPointer lets the
    // completion skip Ended if this object has gone.
    Current = new TBackgroundWork(QCoreApplication::instance());
    TBackgroundWork* work = Current;
    std::shared_ptr<TDBSchemaSource> database = Database;
    QPointer<TCatalogueReads> self(this);
    // The read holds its own copy of the shared database pointer, so the source stays alive while
    // the worker uses it.
    work->Start([database, read = job.Read](TTaskContext&) { read(database->GetDictionary()); },
                [self, work, job](const QString& error) {
                    work->deleteLater();
                    if (self)
                        self->Ended(job, error);
                });
}

void TCatalogueReads::Ended(TJob job, const QString& error)
{
    // Current is cleared before Done runs, and Applying keeps Busy true during Done. StartNext
    // then picks up anything Done queued.
    Current = nullptr;
    Applying = true;
    if (job.Done)
        job.Done(error);
    Applying = false;
    StartNext();
    BusyMayHaveChanged();
}

TDBRunner TCatalogueReads::Runner()
{
    QPointer<TCatalogueReads> self(this);
    // Adapts a dialog's job so it ignores the dictionary. If this object has gone, the job is
    // dropped and its done is never called.
    return [self](TDBJob job, TDBDone done) {
        if (self)
            self->Queue({[job](TDBDictionary&) { job(); }, std::move(done)});
    };
}

void TCatalogueReads::WhenIdle(std::function<void()> then)
{
    if (Busy())
        Idle.push_back(std::move(then));
    else
        then();
}

void TCatalogueReads::BusyMayHaveChanged()
{
    const bool busy = Busy();
    if (busy == WasBusy)
        return;
    WasBusy = busy;
    emit busyChanged(busy);
    if (busy)
        return;
    // The callbacks are taken out of Idle first, so any that WhenIdle adds during this loop land
    // in a fresh list.
    std::vector<std::function<void()>> waiting = std::exchange(Idle, {});
    for (auto then = waiting.begin(); then != waiting.end(); ++then) {
        // One that asked for a read again leaves the rest waiting for it.
        if (Busy()) {
            // The rest go back at the front to keep their order. For example, with A, B and C
            // waiting, if B queues a read, then C waits again and runs when that read ends.
            Idle.insert(Idle.begin(), then, waiting.end());
            return;
        }
        (*then)();
    }
}

} // namespace tarnwick
