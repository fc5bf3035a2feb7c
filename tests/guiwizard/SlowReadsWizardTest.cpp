// The target step reads the catalogue on a worker: through a relay to the test
// server that can be held, a held read leaves the window turning with the
// step's choices off, the latest choice shows once the server answers, what
// the user typed stays, and closing the wizard does not wait for the server.
// So do the create-table dialog's reads and statements, Next's read of the
// chosen table's description and a saved choice's table lookup.
#include "WizardFixture.h"

#include "connection/DBLogon.h"
#include "support/LoopbackListener.h"
#include "support/TestServer.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/pages/DestTableViews.h"
#include "dbwrite/TableDestOptions.h"
#include "session/ConvertSession.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/pages/TableDestControllers.h"
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/tablecreate/SqlMessageForm.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <netdb.h>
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
        if (!Upstream || !Listener.listening())
            return;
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
        if (Upstream)
            ::freeaddrinfo(Upstream);
    }
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;

    // 0 when the relay could not start.
    int Port() const { return Upstream ? Listener.port() : 0; }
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
            std::vector<pollfd> watched{{Listener.fd(), POLLIN, 0}};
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
        const int client = ::accept4(Listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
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
    LoopbackListener Listener;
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
            Sql("drop table if exists public.wiz_slownew");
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

    // Closing the wizard while the relay holds its work: the wizard goes at
    // once; the work still waits for the server, then ends and shows nothing.
    void CloseWhileHeld(TWizardDlg* step)
    {
        step->close();
        ASSERT_TRUE(WaitFor([this] { return Wizard.isNull(); }));
        EXPECT_FALSE(NoWizardWorker());
        Relay->LetGo();
        EXPECT_TRUE(WaitFor(NoWizardWorker));
        EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
    }

    TTableDestController& TableDest() const
    {
        return dynamic_cast<T1ItemDestSetController&>(
                   *Wizard->Configuration().Controller(TConvertSessionViewConfiguration::DestSet))
            .TableDestController();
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

const char* const kCreateForm[] = {"edtTableName", "cbbSchema", "grdColumns", "btnInsertColumn", "btnChangeView",
                                   "btnOK"};

TEST_F(SlowReadsWizardTest, TheNewTableDialogReadsAndCreatesOnTheWorkerAndShowsTheResultWhenTheServerAnswers)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    Sql("drop table if exists public.wiz_slownew");

    // "New" while the server holds its answer: the window turns, and the dialog
    // opens once the schemas are in.
    Relay->Hold();
    QTest::mouseClick(Child<QWidget>(target, "btnNewTable"), Qt::LeftButton);
    ExpectHeldRead();
    auto* dialog = target->findChild<TCreateTableDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    Relay->LetGo();
    ASSERT_TRUE(WaitFor([dialog] { return dialog->isVisible(); }));
    EXPECT_EQ(Child<QComboBox>(dialog, "cbbSchema")->currentText(), QStringLiteral("public"));

    // The proposed table exists. Enter while the server holds the statements:
    // the form is off with a note, and the failure shows once it answers.
    auto* name = Child<QLineEdit>(dialog, "edtTableName");
    ASSERT_EQ(name->text(), QStringLiteral("wiz_slowprop"));
    auto* status = Child<QLabel>(dialog, "lblStatus");
    EXPECT_FALSE(status->isVisible());
    ASSERT_TRUE(ActivateWindow(dialog));
    name->setFocus();
    Relay->Hold();
    QTest::keyClick(name, Qt::Key_Return);
    ExpectHeldRead();
    for (const char* control : kCreateForm)
        EXPECT_FALSE(Child<QWidget>(dialog, control)->isEnabled()) << control;
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(Child<QWidget>(dialog, "btnCancel")->isEnabled());
    Relay->LetGo();
    TSqlMessageForm* result = ShownResult(target);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Child<QLabel>(result, "lblMessage")->text(), QStringLiteral("Table create failed."));
    EXPECT_TRUE(Child<QLabel>(result, "lblError")->text().contains(QStringLiteral("already exists")));
    EXPECT_TRUE(dialog->isVisible());
    for (const char* control : kCreateForm)
        EXPECT_TRUE(Child<QWidget>(dialog, control)->isEnabled()) << control;
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(dialog->focusWidget(), name) << "the name has the focus back";
    result->close();

    // Another name, and the dialog closed by Escape while the server holds the
    // statements: the result still shows, and the step selects the new table.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("wiz_slownew"));
    Relay->Hold();
    QTest::keyClick(name, Qt::Key_Return);
    ExpectHeldRead();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    Relay->LetGo();
    result = ShownResult(target);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Child<QLabel>(result, "lblMessage")->text(), QStringLiteral("Table created."));
    result->close();
    Settle();
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestTable")->currentText(), QStringLiteral("wiz_slownew"));
    EXPECT_EQ(Number("select count(*) from information_schema.tables where table_name = 'wiz_slownew'"), "1");
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

TEST_F(SlowReadsWizardTest, ClosingTheWizardWhileTheNewTableDialogsStatementsAreHeldDoesNotWaitForTheServer)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    Sql("drop table if exists public.wiz_slownew");
    QTest::mouseClick(Child<QWidget>(target, "btnNewTable"), Qt::LeftButton);
    auto* dialog = target->findChild<TCreateTableDlg*>();
    ASSERT_TRUE(dialog && WaitFor([dialog] { return dialog->isVisible(); }));
    auto* name = Child<QLineEdit>(dialog, "edtTableName");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("wiz_slownew"));
    Relay->Hold();
    QTest::mouseClick(Child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    ExpectHeldRead();

    // The statements end on the worker with the builder they were given.
    CloseWhileHeld(target);
}

TEST_F(SlowReadsWizardTest, NextReadsADescriptionNotInYetOnTheWorkerAndGoesOnOnceItIs)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    auto* table = Child<QComboBox>(target, "cbbDestTable");
    // A table listed, then dropped under the step: its description fails, shown.
    Sql("create table wiz_slow.slow_gone (id integer, name text)");
    Choose(Child<QComboBox>(target, "cbbDestSchema"), QStringLiteral("wiz_slow"));
    Sql("drop table wiz_slow.slow_gone");
    ScriptedMessages().Clear();
    Choose(table, QStringLiteral("slow_gone"));
    ASSERT_FALSE(ScriptedMessages().Asked().empty());
    EXPECT_EQ(ScriptedMessages().Asked().back().Kind, TBoxKind::Error);
    EXPECT_TRUE(ScriptedMessages().Asked().back().Text.contains(QStringLiteral("slow_gone")));

    // Next reads it again: still failing, it is shown and the step stays.
    ScriptedMessages().Clear();
    Click("btnNext");
    Settle();
    EXPECT_EQ(Visible(), target);
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Kind, TBoxKind::Error);

    // Made again meanwhile: Next while the server holds the read keeps Next
    // and Back off with the window turning, then the field map follows the
    // table and the summary shows.
    ScriptedMessages().Clear();
    Sql("create table wiz_slow.slow_gone (id integer, name text)");
    Relay->Hold();
    Click("btnNext");
    ExpectHeldRead();
    EXPECT_EQ(Visible(), target);
    EXPECT_FALSE(Child<QWidget>(target, "btnNext")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(target, "btnBack")->isEnabled());
    Relay->LetGo();
    ASSERT_TRUE(WaitFor([this] { return Visible() == Wizard->SummaryDialog(); }));
    EXPECT_TRUE(TableDest().Described());
    const QAbstractItemModel* map = Child<QTableView>(target, "grdFields")->model();
    QStringList mapped;
    for (int row = 0; row < map->rowCount(); ++row)
        mapped << map->index(row, TFieldMapModel::colTableField).data().toString();
    EXPECT_EQ(mapped, (QStringList{"id", "name"}));
    EXPECT_TRUE(Child<QWidget>(target, "btnBack")->isEnabled());
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
}

TEST_F(SlowReadsWizardTest, ASavedChoiceLooksItsTableUpThroughTheReads)
{
    TWizardDlg* target = TargetStep();
    ASSERT_NE(target, nullptr);
    // A session naming another schema's table, put on the step as when it is opened.
    auto& dest = dynamic_cast<TTableDestOptions&>(*Wizard->Session().DestSetOptions().CurrentDestOptions());
    dest.SchemaOptions().Schema = "wiz_slow";
    dest.TableOptions().Schema = "wiz_slow";
    dest.TableOptions().TableName = "slow_b";
    dest.TableOptions().LoadType = "Update";
    dest.TableOptions().UpdateKey = "amount";
    Relay->Hold();
    Wizard->Configuration().Controller(TConvertSessionViewConfiguration::DestSet)->LoadSessionOptions();
    ExpectHeldRead();
    Relay->LetGo();
    Settle();
    auto* table = Child<QComboBox>(target, "cbbDestTable");
    auto* key = Child<QComboBox>(target, "cbbUpdateKey");
    EXPECT_EQ(Child<QComboBox>(target, "cbbDestSchema")->currentText(), QStringLiteral("wiz_slow"));
    EXPECT_EQ(Items(table), (QStringList{"slow_a", "slow_b"}));
    EXPECT_EQ(table->currentText(), QStringLiteral("slow_b"));
    EXPECT_EQ(Child<QComboBox>(target, "cbbLoadType")->currentText(), QStringLiteral("Update"));
    EXPECT_EQ(Items(key), (QStringList{"code", "amount"}));
    EXPECT_EQ(key->currentText(), QStringLiteral("amount"));
    EXPECT_TRUE(ScriptedMessages().Asked().empty()) << ScriptedMessages().Texts().front().toStdString();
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

    CloseWhileHeld(target);
}

} // namespace
} // namespace tarnwick::test
