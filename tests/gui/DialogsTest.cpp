/*
 * Drives the options dialog and the log window through their named controls with the mouse. The
 * options dialog offers two default field types, starts from the value stored in its ini file and
 * on OK writes the choice to both the file and DefaultFieldType(). Cancel, or a file that cannot
 * be written, leaves both unchanged. The log form shows the global debug log and takes in newer
 * lines on Refresh.
 */
#include "dbschema/FieldTypeNameMap.h"
#include "guisupport/ScriptedMessageService.h"
#include "log/Log.h"
#include "support/TempDir.h"
#include "ui/framework/LogForm.h"
#include "ui/main/LoadOptionDlg.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Throws with the control's name when no child of that name and type exists, so a missing control
// fails the test with a clear message.
template <class T>
T* child(QWidget& parent, const char* name)
{
    T* control = parent.findChild<T*>(name);
    if (!control)
        throw std::runtime_error(std::string("no control ") + name);
    return control;
}

class OptionsDialogTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The default field type is global, so it is reset before and after each test to keep one
    // test's choice from reaching another.
    void SetUp() override { SetDefaultFieldType(""); }
    void TearDown() override { SetDefaultFieldType(""); }
};

} // namespace

TEST_F(OptionsDialogTest, ListsTheTypeModesAndOkStoresTheChoice)
{
    const std::string ini = dir.file("config.ini");
    TLoadOptionDlg dialog(nullptr, ini);
    EXPECT_EQ(dialog.windowTitle(), "Options");
    auto* box = child<QComboBox>(dialog, "cbbDefaultFieldType");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "varchar(255)");
    EXPECT_EQ(box->itemText(1), "text");
    EXPECT_EQ(box->currentText(), "varchar(255)");

    dialog.show();
    box->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK must update both the stored file and the in-memory default.
    EXPECT_EQ(ReadDefaultFieldType(ini), "text");
    EXPECT_EQ(DefaultFieldType(), "text");

    // The next dialog starts from the stored choice; Cancel changes nothing.
    TLoadOptionDlg again(nullptr, ini);
    auto* box2 = child<QComboBox>(again, "cbbDefaultFieldType");
    EXPECT_EQ(box2->currentText(), "text");
    again.show();
    box2->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>(again, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(ReadDefaultFieldType(ini), "text");
    // Neither OK nor Cancel may show a message box.
    EXPECT_TRUE(test::ScriptedMessages().Asked().empty());
}

TEST_F(OptionsDialogTest, ASettingThatCannotBeWrittenKeepsTheDialogOpenAndChangesNothing)
{
    // The ini file's folder does not exist, so storing the choice must fail. The dialog stays
    // open, the default is unchanged and one error box is shown.
    TLoadOptionDlg dialog(nullptr, dir.file("missing-folder/config.ini"));
    dialog.show();
    child<QComboBox>(dialog, "cbbDefaultFieldType")->setCurrentText("text");
    QTest::mouseClick(child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(DefaultFieldType(), "");
    ASSERT_EQ(test::ScriptedMessages().Asked().size(), 1u);
    EXPECT_EQ(test::ScriptedMessages().Asked()[0].Kind, test::TBoxKind::Error);
}

TEST(LogForm, ShowsTheDebugLogWithItsNewestLine)
{
    TLog::Global().Debug("a line for the log window");
    TLogForm form;
    EXPECT_EQ(form.windowTitle(), "Log");
    auto* memo = child<QPlainTextEdit>(form, "memLog");
    EXPECT_TRUE(memo->toPlainText().contains("[debug]\ta line for the log window"));
    // The text is shown without carriage returns.
    EXPECT_FALSE(memo->toPlainText().contains('\r'));

    TLog::Global().Debug("a later line");
    form.show();
    // Refresh must pick up a line logged after the form was built.
    QTest::mouseClick(child<QPushButton>(form, "btnRefresh"), Qt::LeftButton);
    EXPECT_TRUE(memo->toPlainText().contains("a later line"));
}
