// The logon dialog through the SSH tunnel of a saved logon: the question about
// an unknown host key, answered on the window's thread while the connect waits.
#include "MainWindowFixture.h"

#include "SshServer.h"
#include "connection/DBLogon.h"
#include "connection/PostgresDBLogonOption.h"
#include "support/TestServer.h"
#include "ui/main/DBFacade.h"
#include "ui/main/PostgresLogonForm.h"
#include "connection/LogonSSHTunnel.h"

#include <QPointer>
#include <QPushButton>

namespace tarnwick::test {
namespace {

// The server check runs before the shared setup, so when that check ends the test, the temporary
// home and the factory are never made.
class HostKeyDbTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        MainWindowTest::SetUp();
    }
};

// Turns the tunnel on and copies the SSH server's host, port, user and password into the option's
// SSH part. The database fields keep whatever they already hold, so the dialog's defaults still
// apply to them.
void UseTunnel(TDBLogonOption& option, const SshServer& ssh)
{
    option.UseSSH = true;
    option.SSHOption->SSHHost = ssh.host;
    option.SSHOption->SSHPort = ssh.port;
    option.SSHOption->SSHUserName = ssh.user;
    option.SSHOption->SSHPassword = ssh.password;
}

TEST_F(HostKeyDbTest, ADialogDestroyedWhileItsQuestionIsPendingEndsAndLeavesNoPromptBehind)
{
    TARNWICK_REQUIRE_SSHD(ssh);
    TDBLogon& logon = Factory->GetLogon();
    // A QPointer turns null once the dialog is destroyed. The wait below relies on that, and so
    // does every later use of `dialog`, which must not touch a deleted object.
    QPointer<TPostgresLogonForm> dialog = new TPostgresLogonForm;
    dialog->SetConnection(&logon);
    // The question comes before the database is reached: the dialog's defaults do.
    UseTunnel(logon.GetLogonOption(), *ssh);
    dialog->show();
    // The worker waits for the answer while the dialog goes away.
    ScriptedMessages().WhileNextQuestion([&] { delete dialog.data(); });
    // The click starts the connect. When the host-key question arrives, the scripted message
    // service runs the deletion instead of giving an answer.
    Find<QPushButton>(dialog, "btnConnect")->click();
    // After the dialog is gone, exactly one box must have been asked, a Question. The logon must
    // stay unconnected, known_hosts must stay empty, and the tunnel's connection must hold no
    // prompt.
    ASSERT_TRUE(WaitFor([&] { return dialog.isNull(); }));
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Question);
    EXPECT_FALSE(logon.IsConnected());
    EXPECT_EQ(readFile(Home->file("data") + "/Tarnwick/known_hosts"), "");
    // The dynamic_cast yields null if the logon's tunnel is not an SSH tunnel, and the ASSERT then
    // stops the test before the dereference.
    auto* tunnel = dynamic_cast<TLogonSSHTunnel*>(logon.Tunnel());
    ASSERT_NE(tunnel, nullptr);
    EXPECT_EQ(tunnel->Connection().HostKeyPrompt(), nullptr);
}

TEST_F(HostKeyDbTest, AnUnknownHostKeyIsAskedAboutWithHostAndFingerprintAndRecordedOnlyWhenAccepted)
{
    TARNWICK_REQUIRE_SSHD(ssh);
    // The saved logon holds the real database settings plus the tunnel, with the SSH password
    // saved. It is named as the last logon so the main window's dialog preselects it.
    const ServerSettings db = serverSettings();
    auto& option = dynamic_cast<TPostgresDBLogonOption&>(Factory->GetLogon().GetLogonOption());
    option.Username = db.user;
    option.Server = db.host;
    option.Port = db.port;
    option.Database = db.database;
    option.UseUnicode = "True";
    option.UseSSH = true;
    option.SSHOption->SSHHost = ssh->host;
    option.SSHOption->SSHPort = ssh->port;
    option.SSHOption->SSHUserName = ssh->user;
    option.SSHOption->SSHPassword = ssh->password;
    option.SSHOption->SSHSavePassword = true;
    option.SaveToRegistry("through ssh");
    option.WriteLastLogonName("through ssh", "");
    // Lives under the XDG_DATA_HOME folder that the fixture points into this test's temporary
    // home.
    const std::string knownHosts = Home->file("data") + "/Tarnwick/known_hosts";

    OpenMainForm();
    const QString password = QString::fromStdString(db.password);
    // Refusing the key makes the connect fail and records two boxes: the question, then a message
    // that the key was not accepted.
    ScriptedMessages().AnswerNext(TMessageAnswer::No);
    EXPECT_FALSE(Connect(password));
    ASSERT_EQ(ScriptedMessages().Asked().size(), 2u);
    const TAskedBox& question = ScriptedMessages().Asked()[0];
    EXPECT_EQ(question.Kind, TBoxKind::Question);
    EXPECT_TRUE(question.Text.contains(QString::fromStdString("SSH server: " + ssh->host)));
    EXPECT_TRUE(question.Text.contains(QString::fromStdString(ssh->fingerprint)));
    EXPECT_TRUE(question.Text.endsWith("Are you sure you want to continue connecting?"));
    EXPECT_TRUE(ScriptedMessages().Asked()[1].Text.contains("was not accepted"));
    EXPECT_EQ(readFile(knownHosts), "");

    // Clears the recorded boxes so the counts below start from zero.
    ScriptedMessages().Clear();
    ScriptedMessages().AnswerNext(TMessageAnswer::Yes);
    ASSERT_TRUE(Connect(password));
    // Only the question is asked this time. Accepting it writes the key to known_hosts.
    EXPECT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_NE(readFile(knownHosts), "");

    // The key is known now: the next logon does not ask.
    ASSERT_TRUE(WaitFor([this] { return !Form->Work().Busy(); }));
    // The wait above keeps the logoff from running while the window's background work is still
    // busy.
    Form->Logoff();
    Form->Logon();
    ASSERT_TRUE(WaitFor([this] { return LogonDialog().isVisible(); }));
    ScriptedMessages().Clear();
    ASSERT_TRUE(Connect(password));
    EXPECT_TRUE(ScriptedMessages().Asked().empty());
}

} // namespace
} // namespace tarnwick::test
