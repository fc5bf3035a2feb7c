#include "ui/framework/DBRunner.h"

#include "ui/framework/BackgroundWork.h"

namespace tarnwick {

// Runs a database job on the calling thread under a busy cursor, then reports the outcome to
// `done`; only std::exception is caught.
void RunHere(const TDBJob& job, const TDBDone& done)
{
    QString error;
    {
        // The cursor's scope closes before `done` runs, so `done` runs with the normal cursor
        // back.
        TBusyCursor busy;
        try {
            job();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (done)
        done(error);
}

} // namespace tarnwick
