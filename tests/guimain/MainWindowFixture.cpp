/*
 * Carries out the shared setup of the main-window tests. Each test gets its own temporary home for
 * config and data, plus a Postgres object factory. Helpers drive the logon dialog through its
 * named widgets: Connect fills the dialog from the test server settings, clicks Connect and waits
 * for the dialog's connectFinished signal. LogonAndWaitForTree adds a wait for the object tree's
 * refresh and for the window's background work to go idle. TearDown releases the window, then the
 * factory, then the home, in reverse order of creation.
 */
#include "MainWindowFixture.h"

#include "app/Tarnwick.h"
#include "connection/Connection.h"
#include "convert/DBObjectFactory.h"
#include "support/TestConnection.h"
#include "support/TestServer.h"
#include "ui/main/MainForm.h"
#include "ui/main/PostgresLogonForm.h"
#include "ui/main/DBFacade.h"
#include "ui/main/DBObjectView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>

namespace tarnwick::test {

void MainWindowTest::SetUp()
{
    // A function-local static runs the registration once per process, however many tests set up.
    static const bool registered = [] {
        RegisterStartupClasses();
        return true;
    }();
    (void)registered;
    // Home is made first because both environment paths below are taken from it.
    Home = std::make_unique<TempDir>();
    // The saved logons, the start-page setting and the app-data folder of this test alone.
    ::setenv("XDG_CONFIG_HOME", Home->file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Home->file("data").c_str(), 1);
    Factory = std::make_unique<TDBObjectFactory>("Postgres");
}

void MainWindowTest::TearDown()
{
    // The window was built from *Factory, so it is released first and the temporary folder last.
    Form.reset();
    Factory.reset();
    Home.reset();
}

void MainWindowTest::RunSql(const std::string& sql)
{
    // A connection of its own, closed when it goes out of scope at the end of the call.
    TConnection connection = OpenTestConnection();
    connection.Execute(sql);
}

bool MainWindowTest::TableExists(const std::string& table)
{
    TConnection connection = OpenTestConnection();
    // Looks only in the connection's current schema. The table name is pasted into the SQL text as
    // given.
    return connection.Execute("select 1 from information_schema.tables where table_schema = current_schema() and "
                              "table_name = '" + table + "'").RowCount() > 0;
}

TMainForm& MainWindowTest::OpenMainForm()
{
    Form = std::make_unique<TMainForm>(*Factory);
    Form->show();
    // Uses EXPECT rather than ASSERT because the function returns a reference, which ASSERT's
    // early return could not supply.
    EXPECT_TRUE(WaitFor([this] { return Form->Facade().LogonForm()->isVisible(); }));
    return *Form;
}

TPostgresLogonForm& MainWindowTest::LogonDialog()
{
    return dynamic_cast<TPostgresLogonForm&>(*Form->Facade().LogonForm());
}

bool MainWindowTest::Connect(const QString& password)
{
    const ServerSettings server = serverSettings();
    TPostgresLogonForm& dialog = LogonDialog();
    Find<QLineEdit>(&dialog, "edServer")->setText(QString::fromStdString(server.host));
    // The server settings keep the port as a string, and atoi turns it into the spin box value.
    Find<QSpinBox>(&dialog, "edtPort")->setValue(std::atoi(server.port.c_str()));
    Find<QLineEdit>(&dialog, "edUsername")->setText(QString::fromStdString(server.user));
    Find<QLineEdit>(&dialog, "edPassword")->setText(password);
    Find<QComboBox>(&dialog, "cbbDatabase")->setEditText(QString::fromStdString(server.database));
    bool finished = false;
    bool connected = false;
    // The guard is the connection's context object. It is destroyed on return, which disconnects
    // the lambda before the locals it captures go out of scope.
    QObject guard;
    QObject::connect(&dialog, &TDBLogonForm::connectFinished, &guard, [&](bool open) {
        finished = true;
        connected = open;
    });
    QTest::mouseClick(Find<QPushButton>(&dialog, "btnConnect"), Qt::LeftButton);
    // If the wait times out, the failure is recorded and `connected` is still false.
    EXPECT_TRUE(WaitFor([&] { return finished; }));
    return connected;
}

void MainWindowTest::LogonAndWaitForTree()
{
    OpenMainForm();
    bool refreshed = false;
    QObject guard;
    // Connected before the logon starts, so a refresh that happens during the connect is not
    // missed.
    QObject::connect(&Form->ObjectView(), &TDBObjectView::refreshed, &guard, [&] { refreshed = true; });
    ASSERT_TRUE(Connect(QString::fromStdString(serverSettings().password)));
    ASSERT_TRUE(WaitFor([&] { return refreshed && !Form->Work().Busy(); }));
}

QAction* MainWindowTest::Action(const char* name) const { return Find<QAction>(Form.get(), name); }

} // namespace tarnwick::test
