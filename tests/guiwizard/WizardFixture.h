#pragma once
// What the wizard tests share: a home of their own, the destination database
// on the test server, a connection for checking rows, answers for the session
// dialogs, and helpers that drive the step dialogs by objectName.
#include "connection/Connection.h"
#include "convert/DBObjectFactory.h"
#include "guisupport/ScriptedMessageService.h"
#include "guisupport/WaitFor.h"
#include "session/SessionManager.h"
#include "support/TempDir.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QComboBox;
class QWidget;

namespace tarnwick {
class TConvertWizard;
class TSqlMessageForm;
class TWizardDlg;
} // namespace tarnwick

namespace tarnwick::test {

// Answers the save question and the save dialog from a script. A save
// dialog answer runs the dialog's own name check, as the real dialog does.
class TScriptedSessionDialogs : public TSessionDialogs {
public:
    struct TSave {
        TSaveDialogButton Button;
        std::string Name;
    };
    std::deque<bool> YesNo;
    std::deque<TSave> Saves;
    std::vector<std::string> CheckMessages;
    int SaveDialogs = 0;

    bool AskYesNo(const std::string&) override;
    TSaveDialogButton RunSaveDialog(const TSaveDialogRequest&, const NameCheck& check, std::string& finalName) override;
};

class WizardDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Number(const std::string& sql);
    void Sql(const std::string& sql);

    // A new 1-to-1 wizard from a file, shown at its first step.
    TConvertWizard& NewWizard();
    // The visible step (null when none).
    TWizardDlg* Visible() const;
    // Clicks the named button of the visible step once the step reads nothing.
    void Click(const char* name);
    // Chooses the entry of that text as a user would (the box's activated
    // signal), then waits for what the choice reads.
    void Choose(QComboBox* box, const QString& text);
    // Waits until the target step reads nothing (the step's choices are back on).
    void Settle();
    // The workers a wizard leaves to the application (its connect, its reads) have all ended.
    static bool NoWizardWorker();
    // Source step: types the file and selects the node of that path ("{}|orders").
    void OpenFileAt(const std::string& file, const QStringList& nodePath, int sublevel);
    // Target step: schema public, the table, the load type.
    void SetTarget(const QString& table, const QString& loadType = QStringLiteral("Append"));
    // Summary step: Run, then waits for the run's end.
    void RunAndWait(int limitMs = 30000);
    // Runs a saved session with the built program into `table` of the test
    // server; the program's exit code.
    static int RunSavedSession(const std::string& session, const std::string& table);

    std::unique_ptr<TempDir> Home;
    std::unique_ptr<TDBObjectFactory> Database;
    std::unique_ptr<TConnection> Check;
    TScriptedSessionDialogs* Dialogs = nullptr;
    QPointer<TConvertWizard> Wizard;
};

// The create-table result window `owner` shows, once it is up (null when it never comes).
TSqlMessageForm* ShownResult(const QWidget* owner);

// Runs `shown` inside the call that first shows the widget: what the window
// holds before the event loop turns again.
class TOnShow : public QObject {
public:
    TOnShow(QWidget* widget, std::function<void()> shown) : Shown(std::move(shown)) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && Shown)
            std::exchange(Shown, nullptr)();
        return false;
    }

private:
    std::function<void()> Shown;
};

template <class T>
T* Child(const QWidget* parent, const char* name)
{
    T* found = parent ? parent->template findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace tarnwick::test
