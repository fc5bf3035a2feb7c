// The target step reads the catalogue on a worker: through a relay to the test
// server that can be held, a held read leaves the window turning with the
// step's choices off, the latest choice shows once the server answers, what
// the user typed stays, and closing the wizard does not wait for the server.
#include "WizardFixture.h"

#include "connection/DBLogon.h"
#include "support/TestServer.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/pages/DestTableViews.h"
#include "ui/pages/TableDestControllers.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnwick::test {
namespace {

// A loopback relay to the test server. Held, it passes nothing on either way,
// so a statement sent meanwhile gets its answer only once it is let go.
class TRelay {
public:
    TRelay(const std::string& host, const std::string& port)
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &Upstream) != 0)
            Upstream = nullptr;
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (!Upstream || Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(Listener, 8) != 0 || ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        Port_ = ntohs(address.sin_port);
        Thread = std::thread([this] { Relay(); });
    }
    ~TRelay()
    {
        Stop = true;
        if (Thread.joinable())
            Thread.join();
        for (const auto& [a, b] : Pairs) {
            ::close(a);
            ::close(b);
        }
        if (Listener >= 0)
            ::close(Listener);
        if (Upstream)
            ::freeaddrinfo(Upstream);
    }
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;

    int Port() const { return Port_; }
    void Hold() { Held = true; }
    void LetGo() { Held = false; }
    // Hangs up on every connection relayed so far.
    void Cut() { Cutting = true; }

private:
    void Relay()
    {
        while (!Stop) {
            if (Cutting.exchange(false)) {
                for (const auto& [a, b] : Pairs) {
                    ::close(a);
                    ::close(b);
                }
                Pairs.clear();
            }
            std::vector<pollfd> watched{{Listener, POLLIN, 0}};
            if (!Held)
                for (const auto& [a, b] : Pairs) {
                    watched.push_back({a, POLLIN, 0});
                    watched.push_back({b, POLLIN, 0});
                }
            if (::poll(watched.data(), watched.size(), 10) <= 0)
                continue;
            if (watched[0].revents & POLLIN)
                Accept();
            for (std::size_t i = 1; i < watched.size(); ++i)
                if (watched[i].revents & (POLLIN | POLLHUP | POLLERR))
                    Pass(watched[i].fd);
        }
    }
    void Accept()
    {
        const int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(Upstream->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || ::connect(server, Upstream->ai_addr, Upstream->ai_addrlen) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        Pairs.emplace_back(client, server);
    }
    // Passes what one side sent to the other; an end closes both.
    void Pass(int from)
    {
        for (auto at = Pairs.begin(); at != Pairs.end(); ++at) {
            if (at->first != from && at->second != from)
                continue;
            const int to = at->first == from ? at->second : at->first;
            char buffer[65536];
            const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            bool open = got > 0;
            for (ssize_t sent = 0; open && sent < got;) {
                const ssize_t put = ::send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
                open = put > 0;
                sent += put;
            }
            if (!open) {
                ::close(at->first);
                ::close(at->second);
                Pairs.erase(at);
            }
            return;
        }
    }

    addrinfo* Upstream = nullptr;
    int Listener = -1;
    int Port_ = 0;
    std::atomic<bool> Held{false};
    std::atomic<bool> Stop{false};
    std::atomic<bool> Cutting{false};
    std::vector<std::pair<int, int>> Pairs;   // client, server; the relay thread's own
    std::thread Thread;
};

class SlowReadsWizardTest : public WizardDbTest {
protected:
    void SetUp() override
    {
        WizardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const ServerSettings s = serverSettings();
        Relay = std::make_unique<TRelay>(s.host, s.port);
        ASSERT_GT(Relay->Port(), 0);
        // The wizard's own connection goes through the relay.
        TConnection& main = Database->GetLogon().Connection();
        main.Server = "127.0.0.1";
        main.Port = Relay->Port();
        Sql("drop schema if exists wiz_slow cascade");
        Sql("create schema wiz_slow");
        Sql("create table wiz_slow.slow_a (id integer primary key, name text)");
        Sql("create table wiz_slow.slow_b (code text unique, amount integer)");
        Sql("drop table if exists public.wiz_slowprop");
        Sql("create table public.wiz_slowprop (ref serial primary key, id integer, name text)");
        Timer.callOnTimeout([this] { ++Ticks; });
        Timer.start(1);
    }
    void TearDown() override
    {
        WizardDbTest::TearDown();
        Relay.reset();
        if (Check) {
            Sql("drop schema if exists wiz_slow cascade");
            Sql("drop table if exists public.wiz_slowprop");
        }
    }

    // The target step of a new wizard whose source proposes public.wiz_slowprop.
    TWizardDlg* TargetStep()
    {
        const std::string file =
            Home->write("prop.json", "{\"wiz_slowprop\": [{\"id\": 1, \"name\": \"a\"}, {\"id\": 2, \"name\": \"b\"}]}");
        NewWizard();
        OpenFileAt(file, {"{}", "wiz_slowprop"}, 2);
        Click("btnNext");
        Settle();
        TWizardDlg* target = Visible();
        EXPECT_EQ(target ? target->objectName() : QString(), QStringLiteral("TSetTableDlg"));
        return target;
    }

    // A read is held at the relay while the window keeps turning.
    void ExpectHeldRead()
    {
        const int before = Ticks;
        ASSERT_TRUE(WaitFor([&] { return Ticks >= before + 3; }));
        EXPECT_TRUE(Wizard->Reading());
    }

    static QStringList Items(const QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }


    std::unique_ptr<TRelay> Relay;
    QTimer Timer;
    int Ticks = 0;
};

const char* const kChoices[] = {"cbbDestSchema", "cbbDestTable", "btnNewTable", "btnRefreshTables",
                                "cbbLoadType",   "cbbUpdateKey", "btnNext"};

TEST_F(SlowReadsWizardTest, HeldReadsKeepTheWindowTurningWithTheChoicesOffAndShowTheLatestChoice)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    auto* schema = Child<QComboBox>(target, "cbbDestSchema");
    auto* table = Child<QComboBox>(target, "cbbDestTable");
    auto* key = Child<QComboBox>(target, "cbbUpdateKey");
    // The proposed table came with its key columns, read after the connection opened.
    EXPECT_EQ(table->currentText(), QStringLiteral("wiz_slowprop"));
    EXPECT_EQ(Items(key), (QStringList{"ref", "id", "name"}));

    // A schema chosen while the server holds its answer: the window turns, the
    // choices are off, then the schema's tables show and the choices are back.
    Relay->Hold();
    schema->setCurrentIndex(schema->findText(QStringLiteral("wiz_slow")));
    emit schema->activated(schema->currentIndex());
    ExpectHeldRead();
    for (const char* name : kChoices)
        EXPECT_FALSE(Child<QWidget>(target, name)->isEnabled()) << name;
    EXPECT_TRUE(Child<QWidget>(target, "btnBack")->isEnabled());
    Relay->LetGo();
    Settle();
    EXPECT_EQ(Items(table), (QStringList{"slow_a", "slow_b"}));
    EXPECT_EQ(table->currentIndex(), -1);
    for (const char* name : kChoices)
        EXPECT_TRUE(Child<QWidget>(target, name)->isEnabled()) << name;

    // A table chosen by keyboard while held lists its key columns once the
    // answer comes, and the table box has the focus back.
    ASSERT_TRUE(ActivateWindow(target));
    table->setFocus();
    Relay->Hold();
    QTest::keyClick(table, Qt::Key_Down);
    ExpectHeldRead();
    EXPECT_EQ(table->currentText(), QStringLiteral("slow_a"));
    EXPECT_FALSE(Child<QWidget>(target, "btnNext")->isEnabled());
    Relay->LetGo();
    Settle();
    EXPECT_EQ(Items(key), (QStringList{"id", "name"}));
    EXPECT_TRUE(table->hasFocus());

    // Two schemas chosen in a row while held: only the latest one's tables show.
    Relay->Hold();
    for (const char* name : {"public", "wiz_slow"}) {
        schema->setCurrentIndex(schema->findText(QString::fromLatin1(name)));
        emit schema->activated(schema->currentIndex());
    }
    ExpectHeldRead();
    Relay->LetGo();
    Settle();
    EXPECT_EQ(Items(table), (QStringList{"slow_a", "slow_b"}));
    EXPECT_EQ(table->currentText(), QStringLiteral("slow_a")) << "the chosen name is kept across schemas";
    EXPECT_EQ(Items(key), (QStringList{"id", "name"}));

    // Refresh while held: a table made meanwhile shows, the update key typed stays.
    Choose(Child<QComboBox>(target, "cbbLoadType"), QStringLiteral("Update"));
    key->lineEdit()->clear();
    QTest::keyClicks(key->lineEdit(), QStringLiteral("name"));
    Sql("create table wiz_slow.slow_c (id integer)");
    Relay->Hold();
    QTest::mouseClick(Child<QWidget>(target, "btnRefreshTables"), Qt::LeftButton);
    ExpectHeldRead();
    Relay->LetGo();
    Settle();
    EXPECT_EQ(Items(table), (QStringList{"slow_a", "slow_b", "slow_c"}));
    EXPECT_EQ(table->currentText(), QStringLiteral("slow_a"));
    EXPECT_EQ(key->currentText(), QStringLiteral("name"));
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();

    // Next goes on with the chosen table.
    Click("btnNext");
    EXPECT_EQ(Visible(), Wizard->SummaryDialog());
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

TEST_F(SlowReadsWizardTest, AFailedReadIsShownAsBeforeAndLeavesTheStepUsable)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    ScriptedMessages().Clear();
    Relay->Hold();
    QTest::mouseClick(Child<QWidget>(target, "btnRefreshTables"), Qt::LeftButton);
    ExpectHeldRead();
    Relay->Cut();
    Relay->LetGo();
    Settle();
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    const TAskedBox& box = ScriptedMessages().Asked()[0];
    EXPECT_EQ(box.Kind, TBoxKind::Error);
    EXPECT_EQ(box.Title, QStringLiteral("Error"));
    EXPECT_FALSE(box.Text.isEmpty());
    const std::string password = serverSettings().password;
    if (!password.empty()) {
        EXPECT_FALSE(box.Text.contains(QString::fromStdString(password))) << box.Text.toStdString();
    }
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestTable")->count(), 0);
    for (const char* name : kChoices)
        EXPECT_TRUE(Child<QWidget>(target, name)->isEnabled()) << name;
}

TEST_F(SlowReadsWizardTest, ARunWaitsForAReadStillGoing)
{
    ASSERT_NE(TargetStep(), nullptr);
    Click("btnNext");
    TWizardDlg* summary = Visible();
    ASSERT_EQ(summary, Wizard->SummaryDialog());
    // A read still going when Run is clicked, as after a saved session opened at its summary.
    auto& destSet = dynamic_cast<T1ItemDestSetController&>(
        *Wizard->Configuration().Controller(TConvertSessionViewConfiguration::DestSet));
    Relay->Hold();
    destSet.TableDestController().TableController().TableView().RefreshTables();
    QTest::mouseClick(Child<QPushButton>(summary, "btnNext"), Qt::LeftButton);
    ExpectHeldRead();
    EXPECT_EQ(Visible(), summary);
    Relay->LetGo();
    ASSERT_TRUE(WaitFor([this] { return Wizard->ConvertDialog()->isVisible() && !Wizard->ConvertDialog()->Running(); }));
    EXPECT_EQ(Number("select count(*) from wiz_slowprop"), "2");
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

TEST_F(SlowReadsWizardTest, ClosingTheWizardDuringAHeldReadDoesNotWaitForTheServer)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    auto* table = Child<QComboBox>(target, "cbbDestTable");
    Relay->Hold();
    table->setCurrentIndex(-1);
    emit table->activated(-1);   // nothing to read for no table
    EXPECT_FALSE(Wizard->Reading());
    QTest::mouseClick(Child<QWidget>(target, "btnRefreshTables"), Qt::LeftButton);
    ExpectHeldRead();

    target->close();
    ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
    // The read still waits for the server; let go, it ends and shows nothing.
    EXPECT_FALSE(NoWizardWorker());
    Relay->LetGo();
    EXPECT_TRUE(WaitFor(NoWizardWorker));
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

} // namespace
} // namespace tarnwick::test
