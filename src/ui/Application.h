#pragma once
// The toolkit application of the windowed run.
#include <QApplication>

#include <exception>

namespace tarnwick {

// An exception that leaves an event handler or a slot is logged and reported
// here (a silent abort is dropped), and the program goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the exception report does with an exception that reached the loop:
// the application object's HandleException, or without one, the error log
// and a message box.
void ReportUnhandledException(const std::exception& error);

} // namespace tarnwick
