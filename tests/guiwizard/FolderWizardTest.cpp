// The N-to-1 wizard: the files of a folder into one table, the file name as a
// column, the converted files moved away, and the batch progress.
#include "WizardFixture.h"

#include "guisupport/WaitFor.h"
#include "session/ConvertSession.h"
#include "jsonsource/SourceOptions.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"
#include "ui/wizard/WizardStart.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace tarnwick::test {

// Three JSON files hold 2 + 1 + 2 = 5 records, which is the row count expected below. notes.txt is
// not matched and must stay where it is.
TEST_F(WizardDbTest, AFolderOfFilesGoesIntoOneTableWithTheFileNameAndTheFilesAreMoved)
{
    Sql("drop table if exists wiz_set; create table wiz_set (id integer, name text, filename text)");
    const std::string data = Home->file("data");
    const std::string done = Home->file("done");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(done);
    Home->write("data/a.json", "[{\"id\": 1, \"name\": \"a1\"}, {\"id\": 2, \"name\": \"a2\"}]");
    Home->write("data/b.json", "[{\"id\": 3, \"name\": \"b1\"}]");
    Home->write("data/c.json", "[{\"id\": 4, \"name\": \"c1\"}, {\"id\": 5, \"name\": \"c2\"}]");
    Home->write("data/notes.txt", "not json");

    // A null result from the cast fails the test at once instead of crashing later on the wizard's
    // members.
    auto* wizard = dynamic_cast<TNTo1Wizard*>(StartImportNTo1(nullptr, Database.get(), {}));
    ASSERT_NE(wizard, nullptr);
    Wizard = wizard;
    TWizardDlg* folder = Visible();
    ASSERT_EQ(folder, wizard->FolderDialog());
    // The folder step is the first step, so it has no Back.
    EXPECT_TRUE(folder->BackButton()->isHidden());

    Child<QLineEdit>(folder, "edtDataFolder")->setText(QString::fromStdString(data));
    auto* moveFiles = Child<QCheckBox>(folder, "chkMoveFiles");
    auto* moveTo = Child<QLineEdit>(folder, "edtMoveToFolder");
    EXPECT_FALSE(moveTo->isEnabled());
    // The click lands 4 pixels from the left edge at mid height, where the check box itself is
    // drawn.
    QTest::mouseClick(moveFiles, Qt::LeftButton, {}, QPoint(4, moveFiles->height() / 2));
    ASSERT_TRUE(moveFiles->isChecked());
    EXPECT_TRUE(moveTo->isEnabled());
    // A move-to folder equal to the data folder is refused: the step stays and the message below
    // is shown.
    moveTo->setText(QString::fromStdString(data));
    Click("btnNext");
    EXPECT_EQ(Visible(), folder);
    EXPECT_EQ(ScriptedMessages().Texts().back(), QStringLiteral("The Move To Folder can not same to Data Folder."));
    moveTo->setText(QString::fromStdString(done));
    auto* nameColumn = Child<QCheckBox>(folder, "chkFileNameAsColumn");
    // Without Extension becomes usable only once File Name As Column is checked. It is never
    // checked here, so file names keep their ".json".
    EXPECT_FALSE(Child<QCheckBox>(folder, "chkWithoutExt")->isEnabled());
    QTest::mouseClick(nameColumn, Qt::LeftButton, {}, QPoint(4, nameColumn->height() / 2));
    EXPECT_TRUE(Child<QCheckBox>(folder, "chkWithoutExt")->isEnabled());

    // The messages are cleared so that later checks see only what the next steps show.
    ScriptedMessages().Clear();
    // The first file, and then its sample, are read on the next step's worker.
    auto* options = dynamic_cast<TSourceOptions*>(wizard->Session().SourceSetOptions().CurrentSourceOptions());
    ASSERT_NE(options, nullptr);
    QString rowsAtShow;
    bool sampleAtShow = true;
    // State is recorded when the configuration step shows. "Reading..." and an empty sample prove
    // that the first file is read after the step appears, not before Next returns.
    TOnShow onShow(wizard->ConfigDialog(), [&] {
        rowsAtShow = Child<QLabel>(wizard->ConfigDialog(), "lblRows")->text();
        sampleAtShow = !options->SampleRows.empty();
    });
    Click("btnNext");   // scans on a worker, then goes on
    ASSERT_TRUE(WaitFor([&] { return Visible() == wizard->ConfigDialog(); }));
    EXPECT_EQ(rowsAtShow, QStringLiteral("Reading..."));
    EXPECT_FALSE(sampleAtShow);
    // Only the three .json files are counted.
    EXPECT_EQ(Child<QLabel>(folder, "lblFileCount")->text(), QStringLiteral("Files : 3"));
    TWizardDlg* config = Visible();
    EXPECT_FALSE(Child<QLineEdit>(config, "edtDataFile")->isEnabled());
    // The data file comes from the folder, so its field is disabled and shows the first file,
    // a.json.
    EXPECT_TRUE(Child<QLineEdit>(config, "edtDataFile")->text().endsWith(QStringLiteral("a.json")));
    // The first file is read on the page's worker.
    auto* tree = Child<QTreeWidget>(config, "tvNodes");
    // a.json's root is an array, so the tree has a single top-level node, "[]".
    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("[]"));
    // Two sample rows are a.json's two records.
    ASSERT_TRUE(WaitFor([options] { return options->SampleRows.size() == 2; }));

    Click("btnNext");
    SetTarget(QStringLiteral("wiz_set"));
    // Back from the target step goes to configuration, not to the folder step. The two Nexts then
    // return through the target to where RunAndWait starts.
    Click("btnBack");
    EXPECT_EQ(Visible(), config) << "Back from the target goes to the configuration step";
    Click("btnNext");
    Click("btnNext");
    RunAndWait();

    TWizardDlg* convert = Visible();
    EXPECT_EQ(convert->objectName(), QStringLiteral("TOutputAllDlg"));
    EXPECT_EQ(Child<QLabel>(convert, "lblBatchPercent")->text(), QStringLiteral("100 %"));
    EXPECT_EQ(Number("select count(*) from wiz_set"), "5");
    // One distinct name per file, ordered and joined, shows that rows came from all three files,
    // each with its extension.
    EXPECT_EQ(Number("select string_agg(distinct filename, ',' order by filename) from wiz_set"),
              "a.json,b.json,c.json");
    // Each converted file is now only in the done folder.
    for (const char* name : {"a.json", "b.json", "c.json"}) {
        EXPECT_TRUE(std::filesystem::exists(done + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(data + "/" + name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(data + "/notes.txt"));
}

TEST_F(WizardDbTest, ASavedSetSessionOpensAtItsSummaryAndBackReachesTheFolderWithItsFiles)
{
    Sql("drop table if exists wiz_jin; create table wiz_jin (id integer, name text)");
    const std::string data = Home->file("data");
    std::filesystem::create_directories(data);
    Home->write("data/a.json", "[{\"id\": 1, \"name\": \"a1\"}]");
    Home->write("data/b.json", "[{\"id\": 2, \"name\": \"b1\"}, {\"id\": 3, \"name\": \"b2\"}]");
    // A saved session points at the data folder with MoveFiles=0, so the files stay in place and
    // the session can be run again.
    const std::string session = Home->write(
        "set.jin", "[Load]\nConvertType=JsonSetToTable\nSourceType=JsonSet\nDestType=Table\nSourceStoreType=\n"
                   "DataFolder=" + data + "\nRecursive=0\nFilter=*.json\nMoveFiles=0\nMoveToFolder=\n"
                   "DataItem=[]\nSublevel=1\nRecordOn=\nDestSchema=public\nDestTable=wiz_jin\nLoadType=0\n"
                   "ErrorsToAllow=50\nLogFile=\n");
    auto* wizard = dynamic_cast<TNTo1Wizard*>(OpenSessionNTo1(nullptr, Database.get(), {}, QString::fromStdString(session)));
    ASSERT_NE(wizard, nullptr);
    Wizard = wizard;
    // The session opens at its summary once its reads finish, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return Visible() == wizard->SummaryDialog(); }));
    Click("btnBack");
    // Two Backs go from the summary through the target step to the configuration step.
    Click("btnBack");
    EXPECT_EQ(Visible(), wizard->ConfigDialog());
    Click("btnBack");
    TWizardDlg* folder = Visible();
    ASSERT_EQ(folder, wizard->FolderDialog());
    EXPECT_EQ(Child<QLineEdit>(folder, "edtDataFolder")->text(), QString::fromStdString(data));
    // The folder and filter are restored from the session, so its two files are counted again.
    EXPECT_EQ(Child<QLabel>(folder, "lblFileCount")->text(), QStringLiteral("Files : 2"));
    EXPECT_TRUE(ScriptedMessages().Texts().empty()) << ScriptedMessages().Texts().front().toStdString();

    // Next scans the folder again on a worker before the configuration step shows.
    Click("btnNext");
    ASSERT_TRUE(WaitFor([&] { return Visible() == wizard->ConfigDialog(); }));
    auto* tree = Child<QTreeWidget>(Visible(), "tvNodes");
    ASSERT_TRUE(WaitFor([tree] { return tree->topLevelItemCount() == 1; }));
    Click("btnNext");
    Click("btnNext");
    RunAndWait();
    // 1 + 2 records from a.json and b.json give 3 rows.
    EXPECT_EQ(Number("select count(*) from wiz_jin"), "3");
}

} // namespace tarnwick::test
