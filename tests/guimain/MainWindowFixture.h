#pragma once
// What the main window's tests share: a registry and app-data folder of their
// own, the destination factory over the test server, helpers that find
// widgets by objectName, and a wait that processes events until a condition
// holds (the test's own time limit ends a hang).
#include "guisupport/ScriptedMessageService.h"
#include "guisupport/WaitFor.h"
#include "support/TempDir.h"
#include "convert/DBObjectFactory.h"
#include "ui/main/MainForm.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QObject;

namespace tarnwick {
class TPostgresLogonForm;
} // namespace tarnwick

namespace tarnwick::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on the test server through a connection of its own.
    static void RunSql(const std::string& sql);
    static bool TableExists(const std::string& table);

    // A new main window, shown: it opens the logon dialog by itself.
    TMainForm& OpenMainForm();
    TPostgresLogonForm& LogonDialog();
    // Fills the dialog with the test server's settings and `password`, clicks Connect
    // and waits for the attempt to end; true when it connected.
    bool Connect(const QString& password);
    // Logs on with the right password and waits for the tree.
    void LogonAndWaitForTree();
    QAction* Action(const char* name) const;

    std::unique_ptr<TempDir> Home;
    std::unique_ptr<TDBObjectFactory> Factory;
    std::unique_ptr<TMainForm> Form;
};

template <class T>
T* Find(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace tarnwick::test
