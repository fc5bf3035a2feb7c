// The logon dialog without a server: its defaults, its own check of the input,
// and the tabs of the child windows.
#include "MainWindowFixture.h"

#include "connection/DBLogon.h"
#include "connection/PostgresDBLogonOption.h"
#include "convert/DBObjectFactory.h"
#include "guisupport/WaitFor.h"
#include "ui/main/FormManager.h"
#include "ui/main/MDIPager.h"
#include "ui/main/PostgresLogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace tarnwick::test {
namespace {

// With no saved logons, the recent list is empty and the fields show localhost, port 5432 and
// database postgres, with Unicode on and the password not saved.
TEST_F(MainWindowTest, LogonDialogWithoutSavedLogonsShowsTheDefaults)
{
    TPostgresLogonForm dialog;
    dialog.SetConnection(&Factory->GetLogon());
    EXPECT_EQ(Find<QComboBox>(&dialog, "cbbRecentDatabases")->count(), 0);
    EXPECT_EQ(Find<QLineEdit>(&dialog, "edServer")->text(), "localhost");
    EXPECT_EQ(Find<QSpinBox>(&dialog, "edtPort")->value(), 5432);
    EXPECT_EQ(Find<QComboBox>(&dialog, "cbbDatabase")->currentText(), "postgres");
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "chkUseUnicode")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&dialog, "chkSavePassword")->isChecked());
    EXPECT_EQ(Find<QPushButton>(&dialog, "btnConnect")->text(), "Connect");
    EXPECT_EQ(Find<QLabel>(&dialog, "lblConnect")->text(), "Not Connected.");
    EXPECT_EQ(dialog.windowTitle(), "Logon - Tarnwick");
}

TEST_F(MainWindowTest, LogonDialogPreselectsTheLastLogonOrElseTheFirst)
{
    auto& option = dynamic_cast<TPostgresDBLogonOption&>(Factory->GetLogon().GetLogonOption());
    for (const char* server : {"alpha", "beta"}) {
        option.Server = server;
        option.Port = "5432";
        // Saves two logons named "u@alpha:5432:db" and "u@beta:5432:db", in that order.
        option.SaveToRegistry(std::string("u@") + server + ":5432:db");
    }
    struct Case {
        const char* last;
        const char* server;
    };
    // "u@beta:5432:db" names a saved logon, so beta is preselected. "gone" names none, so the
    // first one saved, alpha, is used instead.
    for (const Case& c : {Case{"u@beta:5432:db", "beta"}, Case{"gone", "alpha"}}) {
        option.WriteLastLogonName(c.last, "");
        // A fresh dialog for each case, so the preselection is read anew from the last logon name
        // when SetConnection runs.
        TPostgresLogonForm dialog;
        dialog.SetConnection(&Factory->GetLogon());
        EXPECT_EQ(Find<QLineEdit>(&dialog, "edServer")->text(), c.server) << c.last;
    }
}

TEST_F(MainWindowTest, EmptyServerIsRefusedBeforeAnyAttempt)
{
    TPostgresLogonForm dialog;
    dialog.SetConnection(&Factory->GetLogon());
    Find<QLineEdit>(&dialog, "edServer")->clear();
    // Connect is called directly, not through the button. The empty server is caught before any
    // attempt is made, so Connecting() stays false and the label is unchanged.
    dialog.Connect();
    EXPECT_FALSE(dialog.Connecting());
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Please input Server."});
    EXPECT_EQ(Find<QLabel>(&dialog, "lblConnect")->text(), "Not Connected.");
}

// The named control that has the keyboard (an edit inside a box counts as the box).
QString FocusName()
{
    // Walks up from the focus widget and skips unnamed widgets and Qt's internal "qt_" names. For
    // example, the line edit inside an editable combo box reports the box's name. Returns an empty
    // string when nothing has focus.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            return widget->objectName();
    return {};
}

TEST_F(MainWindowTest, LogonDialogIsUsableByKeyboardAlone)
{
    TPostgresLogonForm dialog;
    dialog.SetConnection(&Factory->GetLogon());
    dialog.show();
    // Key clicks reach the dialog's focus chain only while it is the active window.
    ASSERT_TRUE(ActivateWindow(&dialog));
    Find<QComboBox>(&dialog, "cbbRecentDatabases")->setFocus();
    std::vector<QString> walked;
    // Each name is recorded before its Tab press. Twelve records over eleven controls therefore
    // show that the twelfth position wraps back to the first.
    for (int step = 0; step < 12; ++step) {
        walked.push_back(FocusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (std::vector<QString>{"cbbRecentDatabases", "edServer", "edtPort", "edUsername", "edPassword",
                                            "chkSavePassword", "cbbDatabase", "chkUseUnicode", "btnConnect",
                                            "btnCancel", "btnHelp", "cbbRecentDatabases"}));

    // A label's letter moves to its field; Enter connects, so an empty server is refused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(FocusName(), "cbbDatabase");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(FocusName(), "edServer");
    // Ctrl+A followed by Backspace empties the server field, so the Return below is refused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ScriptedMessages().Texts(), std::vector<QString>{"Please input Server."});
    // After the refusal, the focus is still on the server field.
    EXPECT_EQ(FocusName(), "edServer");

    // Escape closes the dialog, so it is no longer visible.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// Three tabs "A", "B", "C"; the one closed; the caption of the tab active afterwards.
TEST_F(MainWindowTest, ClosingATabActivatesTheOneBeforeItOrTheLast)
{
    struct Case {
        int closed;
        const char* active;
    };
    // Each case first activates a tab other than the one it closes: B when A is closed, otherwise
    // A. Closing A leaves C, the last tab. Closing B leaves A, and closing C leaves B, the one
    // before each.
    for (const Case& c : {Case{0, "C"}, Case{1, "A"}, Case{2, "B"}}) {
        QTabWidget tabs;
        TMDIPager pager(&tabs);
        for (const char* caption : {"A", "B", "C"})
            pager.AddChild([](QWidget* parent) { return new QWidget(parent); }, caption);
        pager.Activate(c.closed == 0 ? 1 : 0);
        ASSERT_TRUE(pager.CloseTab(c.closed));
        EXPECT_EQ(tabs.count(), 2);
        EXPECT_EQ(tabs.tabText(tabs.currentIndex()), c.active) << "closed " << c.closed;
    }
}

TEST_F(MainWindowTest, RenamingATabToBlanksChangesNothing)
{
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    TMDIPager pager(tabs);
    QWidget* form = pager.AddChild([](QWidget* parent) { return new QWidget(parent); }, " Query");
    window.show();
    // Blanks alone are refused and the caption stays " Query". " Orders " is trimmed to "Orders",
    // and the child's window title follows the caption.
    for (const char* typed : {"   ", " Orders "}) {
        pager.ShowRenameDialog(0);
        auto* dialog = window.findChild<QDialog*>("TabRenameDlg");
        ASSERT_NE(dialog, nullptr);
        // The dialog labels the current caption exactly as the tab shows it, leading blank
        // included.
        EXPECT_EQ(Find<QLabel>(dialog, "lblCurrentName")->text(), tabs->tabText(0));
        Find<QLineEdit>(dialog, "edtNewName")->setText(typed);
        QTest::mouseClick(Find<QDialogButtonBox>(dialog, "btnsRename")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Waits until the rename dialog is gone, so the next round's findChild cannot pick up the
        // old one.
        ASSERT_TRUE(WaitFor([&] { return window.findChild<QDialog*>("TabRenameDlg") == nullptr; }));
    }
    EXPECT_EQ(tabs->tabText(0), "Orders");
    EXPECT_EQ(form->windowTitle(), "Orders");
}

TEST_F(MainWindowTest, AChildWindowThatCannotBeMadeShowsSystemError)
{
    QTabWidget tabs;
    TMDIPager pager(&tabs);
    pager.AddChild([](QWidget* parent) { return new QWidget(parent); }, "A");
    // A factory that throws makes AddChild return null and show one box titled "System Error". No
    // tab is added.
    EXPECT_EQ(pager.AddChild([](QWidget*) -> QWidget* { throw std::runtime_error("no window"); }, "B"), nullptr);
    ASSERT_EQ(ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(ScriptedMessages().Asked()[0].Title, "System Error");
    EXPECT_EQ(tabs.count(), 1);
}

} // namespace
} // namespace tarnwick::test

namespace tarnwick::test {
namespace {

TEST_F(MainWindowTest, AWorkspaceReopensItsSqlFilesAndNamesTheMissingOnes)
{
    QTabWidget tabs;
    TMDIPager pager(&tabs);
    TDBConvertFormManager forms(pager, Factory.get());
    TWorkspace workspace(forms);
    const std::string first = Home->write("first.sql", "select 1;\n");
    const std::string second = Home->write("second.sql", "select 2;\n");
    forms.OpenSqlFile(QString::fromStdString(first));
    // NewSqlWindow's tab is the middle one of three.
    forms.NewSqlWindow();   // no file: not part of the workspace
    forms.OpenSqlFile(QString::fromStdString(second));
    EXPECT_EQ(tabs.tabText(0), " first.sql");
    // The file opened last is the active one.
    EXPECT_EQ(forms.ActiveFile().toStdString(), second);
    const QString file = QString::fromStdString(Home->file("work.xtw"));
    workspace.SaveToFile(file);
    // The saved workspace lists the file paths one per line, in tab order, with the unsaved window
    // left out.
    EXPECT_EQ(readFile(Home->file("work.xtw")), first + "\n" + second + "\n");

    ASSERT_TRUE(forms.CloseAll());
    // The workspace is rewritten with a missing entry between the two real files.
    Home->write("work.xtw", first + "\ngone.sql\n" + second + "\n");
    // LoadFromFile returns only the entries it could not open. The other two reopen in their
    // listed order, so second.sql lands in the second tab.
    EXPECT_EQ(workspace.LoadFromFile(file), std::vector<QString>{"gone.sql"});
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(1), " second.sql");
}

} // namespace
} // namespace tarnwick::test
