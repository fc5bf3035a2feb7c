// The main window's commands open the SQL window in a tab.
#include "MainWindowFixture.h"

#include "sqlconsole/PanDBGrid.h"
#include "sqlconsole/SqlForm.h"
#include "sqlconsole/SqlGridModel.h"
#include "support/TestServer.h"
#include "ui/WindowRun.h"
#include "ui/main/FormManager.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QTreeView>

namespace tarnwick::test {
namespace {

// Registers the window classes after the shared setup.
class MainWindowSqlDbTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_SERVER();
        MainWindowTest::SetUp();
        RegisterWindowClasses();
    }
};

TEST_F(MainWindowSqlDbTest, CommandsOpenTheSqlWindow)
{
    RunSql("drop table if exists sqlwin_view; create table sqlwin_view (id int primary key, name text);"
           "insert into sqlwin_view values (1, 'one'), (2, 'two')");
    LogonAndWaitForTree();

    Action("actQuery")->trigger();
    // At this point the Query command has made the only SQL window, so findChild finds it.
    auto* empty = Form->findChild<TSqlForm*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Editor().text().isEmpty());

    // "View Table Data" on the table selected in the tree runs its select at once.
    auto* tree = Find<QTreeView>(Form.get(), "tvDB");
    // Searches the whole tree, from its first root row down, for an exact display text match.
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "sqlwin_view", 1,
                                                       Qt::MatchRecursive | Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentIndex(found.front());
    Action("actViewTableData")->trigger();
    const QList<TSqlForm*> forms = Form->findChildren<TSqlForm*>();
    ASSERT_EQ(forms.size(), 2);
    // The order of findChildren is not relied on: the new window is whichever one is not `empty`.
    TSqlForm* view = forms[0] == empty ? forms[1] : forms[0];
    // The select of View Table Data runs at once. The wait ends when both rows are in the grid and
    // the run has finished.
    ASSERT_TRUE(WaitFor([&] { return view->Grid().Model().rowCount() == 2 && !view->Running(); }));
    EXPECT_TRUE(view->Editor().text().contains("sqlwin_view"));

    // A SQL file opens in the editor, not run.
    TempDir folder;
    const std::string file = folder.write("q.sql", "select 42");
    // qobject_cast yields null if the opened widget is not an SQL window, and the ASSERT then
    // stops the test.
    QWidget* opened = Form->FormManager().OpenSqlFile(QString::fromStdString(file));
    auto* fileForm = qobject_cast<TSqlForm*>(opened);
    ASSERT_NE(fileForm, nullptr);
    // The file's text goes into the editor without being run.
    EXPECT_EQ(fileForm->Editor().text(), "select 42");
    EXPECT_FALSE(fileForm->Running());
}

} // namespace
} // namespace tarnwick::test
