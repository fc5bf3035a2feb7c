#include "ui/pages/GuiTaskObserver.h"

namespace tarnwick {

QString ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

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
    const QString text = ErrorText(error);
    QMetaObject::invokeMethod(Context, [this, text] { Ended(2, text); }, Qt::QueuedConnection);
}

} // namespace tarnwick
