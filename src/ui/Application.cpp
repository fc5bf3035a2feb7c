/*
 * Wraps event delivery so that an exception from a handler is reported and the loop goes on;
 * reports go to the application object when one exists, else to the log and a message box.
 */
#include "ui/Application.h"

#include "app/App.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "ui/framework/MessageService.h"

namespace tarnwick {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AbortException&) {
        // silent by design
    } catch (const std::exception& error) {
        ReportUnhandledException(error);
    } catch (...) {
        ReportUnhandledException(Exception("Unknown exception"));
    }
    // A delivery that threw counts as not handled.
    return false;
}

void ReportUnhandledException(const std::exception& error)
{
    if (TApp::HasInstance()) {
        TApp::Instance().HandleException(error);
        return;
    }
    TLog::Global().Error(error.what());
    Messages().Error(QApplication::activeWindow(), QStringLiteral("Tarnwick"), QString::fromUtf8(error.what()));
}

} // namespace tarnwick
