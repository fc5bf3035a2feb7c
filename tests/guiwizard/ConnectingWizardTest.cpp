// A wizard opens its own connection on a worker: against a server that takes
// the connection and never answers, the window keeps turning, the target step
// waits with its choice off, closing the wizard does not wait for the server,
// and a connect that fails in the end is shown with what the user entered kept.
#include "WizardFixture.h"

#include "connection/DBLogon.h"
#include "support/LoopbackListener.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::test {
namespace {

// A loopback listener that takes connections (the system does, from its
// backlog) and never says a word.
class TSilentServer {
public:
    TSilentServer() = default;
    ~TSilentServer()
    {
        if (Client >= 0)
            ::close(Client);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    int Port() const { return Listener.port(); }
    // A client has connected and has not hung up.
    bool ClientWaiting() { return Accepted() && !Hungup(); }
    // The client that connected has hung up.
    bool ClientGone() { return Accepted() && Hungup(); }

private:
    bool Accepted()
    {
        if (Client < 0)
            Client = ::accept4(Listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        return Client >= 0;
    }
    // Reads away what the client sent; true at its end.
    bool Hungup()
    {
        char buffer[512];
        for (;;) {
            const ssize_t got = ::recv(Client, buffer, sizeof buffer, 0);
            if (got == 0)
                return true;
            if (got < 0)
                return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        }
    }

    LoopbackListener Listener{0, LoopbackListener::Mode::NonBlocking};
    int Client = -1;
};

class SilentServerWizardTest : public WizardDbTest {
protected:
    void SetUp() override
    {
        WizardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(Silent.Port(), 0);
        // libpq gives up on the silent server after this many seconds.
        ::setenv("PGCONNECT_TIMEOUT", "4", 1);
        TConnection& main = Database->GetLogon().Connection();
        Password = main.Password;
        main.Server = "127.0.0.1";
        main.Port = Silent.Port();
    }
    void TearDown() override
    {
        WizardDbTest::TearDown();
        ::unsetenv("PGCONNECT_TIMEOUT");
    }

    // A new 1-to-1 wizard, shown, whose connection is still opening.
    TConvertWizard& ConnectingWizard()
    {
        auto* wizard = new T1To1Wizard("File", Database.get(), nullptr);
        Wizard = wizard;
        EXPECT_TRUE(wizard->Connecting());
        wizard->ShowWizard();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard->Steps().front()));
        return *wizard;
    }

    TSilentServer Silent;
    std::string Password;
};

TEST_F(SilentServerWizardTest, TheWindowKeepsTurningWhileItConnectsAndClosingTheWizardDoesNotWaitForTheServer)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    TConvertWizard& wizard = ConnectingWizard();
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3 && Silent.ClientWaiting(); }));
    EXPECT_TRUE(wizard.Connecting());

    wizard.Steps().front()->close();
    ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    EXPECT_TRUE(Silent.ClientWaiting()) << "closing waited for the server";
    // The worker gives up by itself, hangs up and ends; the closed wizard shows nothing.
    EXPECT_TRUE(WaitFor([this] { return Silent.ClientGone(); }));
    EXPECT_TRUE(WaitFor(NoWizardWorker));
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

TEST_F(SilentServerWizardTest, TheTargetStepWaitsForTheConnectionAndAFailedOneIsShownWithTheEntriesKept)
{
    const std::string file = Home->write("slow.json", "{\"id\": 1}\n{\"id\": 2}\n");
    TConvertWizard& wizard = ConnectingWizard();
    // The source step is worked on meanwhile.
    OpenFileAt(file, {"[]"}, 1);
    Click("btnNext");
    TWizardDlg* target = Visible();
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->objectName(), QStringLiteral("TSetTableDlg"));
    ASSERT_TRUE(wizard.Connecting());
    EXPECT_TRUE(Child<QLabel>(target, "lblConnecting")->isVisible());
    for (const char* name : {"btnNext", "cbbDestSchema", "cbbDestTable", "btnNewTable", "btnRefreshTables"})
        EXPECT_FALSE(Child<QWidget>(target, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QWidget>(target, "btnBack")->isEnabled());

    ASSERT_TRUE(WaitFor([&] { return !wizard.Connecting(); }));
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    const TAskedBox& box = ScriptedMessages().Asked()[0];
    EXPECT_EQ(box.Kind, TBoxKind::Error);
    EXPECT_EQ(box.Title, QStringLiteral("Tarnwick"));
    EXPECT_FALSE(box.Text.isEmpty());
    if (!Password.empty()) {
        EXPECT_FALSE(box.Text.contains(QString::fromStdString(Password))) << box.Text.toStdString();
    }
    EXPECT_TRUE(Silent.ClientGone());

    // The step is usable as without a connection, and the source is as entered.
    EXPECT_EQ(Visible(), target);
    EXPECT_FALSE(Child<QLabel>(target, "lblConnecting")->isVisible());
    for (const char* name : {"btnNext", "cbbDestTable", "btnNewTable", "btnRefreshTables"})
        EXPECT_TRUE(Child<QWidget>(target, name)->isEnabled()) << name;
    EXPECT_EQ(wizard.Database()->GetLogon().IsConnected(), false);
    Click("btnBack");
    EXPECT_EQ(Child<QLineEdit>(Visible(), "edtDataFile")->text(), QString::fromStdString(file));
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {

// The wizard's connect and a catalogue read may overlap: whichever ends first
// leaves off what the other still holds.
TEST(TargetStepControls, TheEndOfAConnectOrAReadKeepsOffWhatTheOtherStillHolds)
{
    TSetTableDlg step;
    auto* next = step.findChild<QPushButton*>(QStringLiteral("btnNext"));
    auto* table = step.findChild<QComboBox*>(QStringLiteral("cbbDestTable"));
    auto* loadType = step.findChild<QComboBox*>(QStringLiteral("cbbLoadType"));
    ASSERT_TRUE(next && table && loadType);

    step.SetConnecting(true);
    step.SetReading(true);
    step.SetConnecting(false);
    EXPECT_FALSE(next->isEnabled()) << "a read still runs";
    EXPECT_FALSE(loadType->isEnabled());
    step.SetReading(false);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(loadType->isEnabled());

    step.SetReading(true);
    step.SetConnecting(true);
    step.SetReading(false);
    EXPECT_FALSE(next->isEnabled()) << "the connection still opens";
    EXPECT_FALSE(table->isEnabled());
    EXPECT_TRUE(loadType->isEnabled()) << "only the catalogue waits for the connection";
    step.SetConnecting(false);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(table->isEnabled());
}

} // namespace tarnwick::test
