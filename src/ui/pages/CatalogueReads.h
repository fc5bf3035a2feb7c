#pragma once
// Catalogue reads of a wizard's own connection, and the statements of the
// dialogs it opens, one at a time on a worker, so that a slow server never
// freezes the window and the connection never serves two threads. Each read's
// result is applied on the GUI thread; reads asked for meanwhile wait their
// turn. The application owns the workers and each shares the database side: a
// wizard closed while a read runs goes at once, and the read ends by itself.
#include "ui/framework/DBRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

class TBackgroundWork;
class TDBDictionary;
class TDBSchemaSource;

// How a failed catalogue read is shown: logged, and in an error box.
void ShowReadError(const QString& message);

class TCatalogueReads : public QObject {
    Q_OBJECT
public:
    explicit TCatalogueReads(std::shared_ptr<TDBSchemaSource> database, QObject* parent = nullptr);

    // Reads on the worker, then applies on the GUI thread; a failed read shows
    // its message and applies the empty result.
    template <class T>
    void Read(std::function<T(TDBDictionary&)> read, std::function<void(const T&)> apply)
    {
        auto result = std::make_shared<T>();
        Queue({[read, result](TDBDictionary& dictionary) { *result = read(dictionary); },
               [apply, result](const QString& error) {
                   if (!error.isEmpty())
                       ShowReadError(error);
                   apply(error.isEmpty() ? *result : T());
               }});
    }
    // A dialog's database work, queued with the reads: `done` gets the error's
    // message to show as it sees fit. Once this object has gone, work still
    // waiting is dropped and the work running ends without its `done`.
    TDBRunner Runner();

    // A read runs, waits or is being applied.
    bool Busy() const { return Current || Applying || !Waiting.empty(); }
    // Runs `then` once no read is left (at once when none is).
    void WhenIdle(std::function<void()> then);

signals:
    void busyChanged(bool busy);

private:
    struct TJob {
        std::function<void(TDBDictionary&)> Read;
        TDBDone Done;
    };
    void Queue(TJob job);
    void StartNext();
    void Ended(TJob job, const QString& error);
    void BusyMayHaveChanged();

    std::shared_ptr<TDBSchemaSource> Database;
    TBackgroundWork* Current = nullptr;   // owned by the application
    bool Applying = false;
    bool WasBusy = false;
    std::deque<TJob> Waiting;
    std::vector<std::function<void()>> Idle;
};

} // namespace tarnwick
