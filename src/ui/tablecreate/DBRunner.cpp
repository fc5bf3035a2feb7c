#include "ui/tablecreate/DBRunner.h"

#include <QApplication>
#include <QCursor>

namespace tarnwick {

void RunHere(const TDBJob& job, const TDBDone& done)
{
    QString error;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    try {
        job();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    if (done)
        done(error);
}

} // namespace tarnwick
