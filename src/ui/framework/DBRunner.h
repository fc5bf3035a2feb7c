#pragma once
// How a dialog has its database work run: the caller decides where (the
// window's worker, so that one connection is never used by two threads at
// once). `done` runs on the GUI thread with empty text on success, else the
// error's message.
#include <QString>

#include <functional>

namespace tarnwick {

using TDBJob = std::function<void()>;
using TDBDone = std::function<void(const QString& error)>;
using TDBRunner = std::function<void(TDBJob job, TDBDone done)>;

// Runs the job at once on the calling thread, with a busy cursor.
void RunHere(const TDBJob& job, const TDBDone& done);

} // namespace tarnwick
