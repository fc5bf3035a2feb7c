/*
 * A test fixture runs the conversion wizard against a Postgres test server. SetUp points the
 * config, data and document folders into a temporary home, logs the wizard's database factory on,
 * opens a separate check connection for SQL asserts, and installs scripted session dialogs whose
 * queued answers stand in for the user. The helpers drive the wizard a step at a time: Visible
 * finds the shown step, Click and Choose act only after Settle has waited for reading to end,
 * OpenFileAt picks a JSON node, SetTarget picks table and load type, and RunAndWait runs the load.
 * TearDown deletes a wizard that is still alive, then releases the rest in reverse order.
 */
#include "WizardFixture.h"

#include "app/Tarnwick.h"
#include "connection/DBLogon.h"
#include "guisupport/WaitFor.h"
#include "jsonsource/JsonNodeCache.h"
#include "ui/framework/BackgroundWork.h"
#include "platform/IniFile.h"
#include "support/TestServer.h"
#include "ui/pages/ExecutePage.h"
#include "ui/tablecreate/SqlMessageForm.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionSaveLoadAgent.h"
#include "ui/wizard/WizardDialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <sys/wait.h>

namespace tarnwick::test {

// Pops queued answers in order; an empty queue answers no.
bool TScriptedSessionDialogs::AskYesNo(const std::string&)
{
    if (YesNo.empty())
        return false;
    const bool answer = YesNo.front();
    YesNo.pop_front();
    return answer;
}

// Counts each call. Queued saves are taken in order: Cancel returns at once without the name
// check. A name the check rejects has its message recorded, and the next save is tried. Once the
// queue is empty, the result is Cancel.
TSaveDialogButton TScriptedSessionDialogs::RunSaveDialog(const TSaveDialogRequest&, const NameCheck& check,
                                                         std::string& finalName)
{
    ++SaveDialogs;
    while (!Saves.empty()) {
        const TSave save = Saves.front();
        Saves.pop_front();
        if (save.Button == TSaveDialogButton::Cancel)
            return save.Button;
        const std::string message = check(save.Name, finalName);
        if (message.empty())
            return save.Button;
        CheckMessages.push_back(message);   // the dialog stays open for the next answer
    }
    return TSaveDialogButton::Cancel;
}

void WizardDbTest::SetUp()
{
    TARNWICK_REQUIRE_SERVER();
    // The static initializer registers the startup classes once per process, not once per test.
    static const bool registered = [] {
        RegisterStartupClasses();
        return true;
    }();
    (void)registered;
    // Each test gets a new temporary home; setenv overwrites, so no earlier test's settings or
    // documents remain.
    Home = std::make_unique<TempDir>();
    ::setenv("XDG_CONFIG_HOME", Home->file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Home->file("data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", Home->file("documents").c_str(), 1);
    const ServerSettings s = serverSettings();
    Database = std::make_unique<TDBObjectFactory>("Postgres");
    ASSERT_TRUE(Database->GetLogon().LogonFromParams({"server=" + s.host, "port=" + s.port, "database=" + s.database,
                                                     "username=" + s.user, "password=" + s.password}));
    // Sql and Number use this connection, not the wizard's.
    Check = std::make_unique<TConnection>();
    Check->Open();
    auto dialogs = std::make_unique<TScriptedSessionDialogs>();
    // Ownership passes to InstallSessionDialogs; the fixture keeps a raw pointer, which TearDown
    // clears after uninstalling.
    Dialogs = dialogs.get();
    InstallSessionDialogs(std::move(dialogs));
}

void WizardDbTest::TearDown()
{
    // processEvents lets events posted during the wizard's destruction run before the dialogs,
    // cache and connections go.
    if (Wizard) {
        delete Wizard.data();
        QCoreApplication::processEvents();
    }
    InstallSessionDialogs(nullptr);
    Dialogs = nullptr;
    // Clears the node cache, so the next test reads its files again.
    TJsonNodeCache::Clear();
    Check.reset();
    Database.reset();
    Home.reset();
}

// First column of the first row, as text.
std::string WizardDbTest::Number(const std::string& sql) { return Check->Execute(sql).Value(0, 0); }

void WizardDbTest::Sql(const std::string& sql) { Check->Execute(sql); }

TConvertWizard& WizardDbTest::NewWizard()
{
    auto* wizard = new T1To1Wizard("File", Database.get(), nullptr);
    Wizard = wizard;
    wizard->ShowWizard();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard->Steps().front()));
    // Waits until the wizard has stopped connecting.
    EXPECT_TRUE(WaitFor([wizard] { return !wizard->Connecting(); }));
    return *wizard;
}

TWizardDlg* WizardDbTest::Visible() const
{
    if (!Wizard)
        return nullptr;
    // The first visible step in Steps() order; null with no wizard or no visible step.
    for (TWizardDlg* dialog : Wizard->Steps())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

void WizardDbTest::Click(const char* name)
{
    TWizardDlg* step = Visible();
    ASSERT_NE(step, nullptr) << "no visible step for " << name;
    // Settle comes first, because a button may be enabled only after reading ends; the enabled
    // assert then fails instead of clicking a disabled button.
    Settle();
    auto* button = Child<QPushButton>(step, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

void WizardDbTest::Choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only on user interaction, so it is
    // emitted by hand for the wizard's handlers to run.
    emit box->activated(index);
    Settle();
}

bool WizardDbTest::NoWizardWorker()
{
    // True when the application object has no TBackgroundWork among its direct children.
    return QCoreApplication::instance()->findChildren<TBackgroundWork*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

void WizardDbTest::Settle()
{
    EXPECT_TRUE(WaitFor([this] { return !Wizard || !Wizard->Reading(); }));
}

void WizardDbTest::OpenFileAt(const std::string& file, const QStringList& nodePath, int sublevel)
{
    TWizardDlg* step = Visible();
    // Tab leaves the edit only in the active window.
    ASSERT_TRUE(ActivateWindow(step));
    auto* edit = Child<QLineEdit>(step, "edtDataFile");
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromStdString(file));
    QTest::keyClick(edit, Qt::Key_Tab);
    auto* tree = Child<QTreeWidget>(step, "tvNodes");
    // The file is read on a worker first.
    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    QTreeWidgetItem* node = tree->topLevelItem(0);
    ASSERT_EQ(node->text(0), nodePath.front());
    // Walks down the path by item text; with duplicate texts, the last match wins.
    for (int i = 1; i < nodePath.size(); ++i) {
        QTreeWidgetItem* next = nullptr;
        for (int c = 0; c < node->childCount(); ++c)
            if (node->child(c)->text(0) == nodePath[i])
                next = node->child(c);
        ASSERT_NE(next, nullptr) << nodePath[i].toStdString();
        node = next;
    }
    tree->scrollToItem(node);
    // scrollToItem first, so the item's rect lies within the viewport; a real click then sends the
    // tree's signals as a user's would.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    ASSERT_EQ(tree->currentItem(), node);
    // Sublevel 1 leaves the combo as it is.
    if (sublevel > 1)
        Choose(Child<QComboBox>(step, "cbbSublevel"), QString::number(sublevel));
}

void WizardDbTest::SetTarget(const QString& table, const QString& loadType)
{
    TWizardDlg* step = Visible();
    ASSERT_EQ(step->objectName(), QStringLiteral("TSetTableDlg"));
    // The wizard's own connection opens on a worker; the step waits for it.
    ASSERT_TRUE(WaitFor([this] { return !Wizard->Connecting(); }));
    auto* schema = Child<QComboBox>(step, "cbbDestSchema");
    // Chooses the schema only when it is not already "public".
    if (schema->currentText() != QLatin1String("public"))
        Choose(schema, QStringLiteral("public"));
    Child<QAbstractButton>(step, "btnRefreshTables");   // present
    Choose(Child<QComboBox>(step, "cbbDestTable"), table);
    Choose(Child<QComboBox>(step, "cbbLoadType"), loadType);
}

int WizardDbTest::RunSavedSession(const std::string& session, const std::string& table)
{
    // Rewrites DestTable in the saved session, so the command-line run loads another table.
    TIniFile(session).WriteString("Load", "DestTable", table);
    const ServerSettings s = serverSettings();
    // The session path is quoted in case it has spaces; all output is discarded.
    const std::string command = std::string(TARNWICK_BINARY) + " server=" + s.host + " port=" + s.port +
                                " database=" + s.database + " username=" + s.user + " password=" + s.password +
                                " \"session=" + session + "\" >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // The exit status when the program ended normally, otherwise -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WizardDbTest::RunAndWait(int limitMs)
{
    // Next from the summary must show the convert step.
    Click("btnNext");
    ASSERT_TRUE(Wizard->ConvertDialog()->isVisible());
    ASSERT_TRUE(WaitFor([this] { return !Wizard->ConvertDialog()->Running(); }, limitMs));
}

TSqlMessageForm* ShownResult(const QWidget* owner)
{
    TSqlMessageForm* shown = nullptr;
    // Keeps the last visible form found; shown stays null if the wait runs out.
    WaitFor([&] {
        for (TSqlMessageForm* form : owner->findChildren<TSqlMessageForm*>())
            if (form->isVisible())
                shown = form;
        return shown != nullptr;
    });
    return shown;
}

} // namespace tarnwick::test
