/*
 * Forwards a worker's reports to the GUI thread by queuing lambdas on Context, so Ended and
 * Progressed run in the context's thread. A failure reaches Ended as outcome 2, with the
 * exception's message.
 */
#include "ui/pages/GuiTaskObserver.h"

#include "platform/Exception.h"

namespace tarnwick {

void TGuiTaskObserver::TaskProgress(std::int64_t position, std::int64_t total)
{
    if (Progressed)
        QMetaObject::invokeMethod(Context, [this, position, total] { Progressed(position, total); },
                                  Qt::QueuedConnection);
}

void TGuiTaskObserver::TaskFinished(int outcome)
{
    QMetaObject::invokeMethod(Context, [this, outcome] { Ended(outcome, {}); }, Qt::QueuedConnection);
}

void TGuiTaskObserver::TaskFailed(std::exception_ptr error)
{
    const QString text = QString::fromStdString(ExceptionMessage(error));
    QMetaObject::invokeMethod(Context, [this, text] { Ended(2, text); }, Qt::QueuedConnection);
}

} // namespace tarnwick
