#pragma once
// What the main window asks of the destination database: log on through the
// logon dialog, log off, and whether it is connected. The dialog reports when
// it closes, so the window never waits inside a nested loop.
#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace tarnwick {

class TDBLogonForm;
class TDBObjectFactory;

class TDBFacade : public QObject {
    Q_OBJECT
public:
    // `dialogParent` is the window the logon dialog belongs to.
    TDBFacade(TDBObjectFactory& factory, QWidget* dialogParent);
    ~TDBFacade() override;

    // Closes the connection and the tunnel, then shows the logon dialog;
    // `done` gets whether the connection is open when the dialog has closed.
    void LogOn(std::function<void(bool connected)> done);
    // Closes the connection and the tunnel; true when closed afterwards.
    bool LogOff();
    bool IsConnected() const;
    TDBLogonForm* LogonForm() const { return Form; }
    TDBObjectFactory& Factory() const { return DBFactory; }

private:
    TDBObjectFactory& DBFactory;
    TDBLogonForm* Form;
    std::function<void(bool)> Done;
};

} // namespace tarnwick
