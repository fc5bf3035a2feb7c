// Takes the README's pictures: the logon dialog, the start page, the main
// window after a logon with its tree filled, the Options dialog, the import
// wizard's steps over the example session (source page with its tree and rows,
// target, summary, the run step after a run, the N-to-1 folder step), the batch
// file dialog, the task list with one task that has run, the new-task wizard,
// the create-table dialog in its form and SQL views (and as its statements
// run), the target step with a
// filled field map on its own, and the SQL window with a table's rows and with
// an error, as PNG files in the folder given. The database
// is the one of PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE; the session
// is the example one (TARNWICK_SESSION) run by the program TARNWICK_PROGRAM, and
// `crontab` is whatever PATH finds (the script puts a stand-in first). Run
// under a display (xvfb-run).
#include "app/Tarnwick.h"
#include "batch/BatchFileCreateDlg.h"
#include "batch/NewTaskWizard.h"
#include "batch/TaskListDlg.h"
#include "connection/Connection.h"
#include "connection/DBLogon.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/JsonSourceOptions.h"
#include "convert/DBObjectFactory.h"
#include "ui/Application.h"
#include "ui/WindowRun.h"
#include "ui/framework/MessageService.h"
#include "ui/main/DBFacade.h"
#include "ui/main/DBObjectView.h"
#include "ui/main/LoadOptionDlg.h"
#include "ui/main/MainForm.h"
#include "ui/main/PostgresLogonForm.h"
#include "ui/main/StartTaskDlg.h"
#include "sqlconsole/PanDBGrid.h"
#include "sqlconsole/SqlForm.h"
#include "ui/framework/PartUIPackages.h"
#include "ui/pages/DestTableUIPackages.h"
#include "ui/pages/FieldMapControllers.h"
#include "ui/pages/FieldMapModel.h"
#include "ui/pages/FieldMapView.h"
#include "ui/pages/TableDestControllers.h"
#include "ui/tablecreate/CreateTableDlg.h"
#include "ui/tablecreate/NewTableCreator.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"
#include "ui/wizard/WizardStart.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace tarnwick;

namespace {

// Boxes go to standard error: nobody is there to click them.
class TPrintedMessages : public TMessageService {
    static void Print(const QString& title, const QString& text)
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
    }

public:
    void Information(QWidget*, const QString& title, const QString& text) override { Print(title, text); }
    void Warning(QWidget*, const QString& title, const QString& text) override { Print(title, text); }
    void Error(QWidget*, const QString& title, const QString& text) override { Print(title, text); }
    TMessageAnswer Question(QWidget*, const QString& title, const QString& text) override
    {
        Print(title, text);
        return TMessageAnswer::No;
    }
    TMessageAnswer QuestionWithCancel(QWidget*, const QString& title, const QString& text) override
    {
        Print(title, text);
        return TMessageAnswer::Cancel;
    }
    std::optional<QString> InputText(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    QTest::qWait(200);   // let the last paint settle
    return true;
}

QString Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return QString::fromUtf8(value && *value ? value : fallback);
}

bool Save(QWidget* widget, const QString& folder, const QString& name)
{
    const QString file = folder + '/' + name;
    if (!widget->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [SUFFIX]\n", argv[0]);
        return 2;
    }
    TApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    InstallMessageService(std::make_unique<TPrintedMessages>());
    RegisterStartupClasses();
    RegisterWindowClasses();

    TDBObjectFactory factory("Postgres");
    TMainForm form(factory);
    form.resize(1100, 680);
    form.show();
    auto& logon = dynamic_cast<TPostgresLogonForm&>(*form.Facade().LogonForm());
    if (!WaitFor([&] { return logon.isVisible(); }))
        return 1;
    logon.findChild<QLineEdit*>("edServer")->setText(Env("PGHOST", "127.0.0.1"));
    logon.findChild<QSpinBox*>("edtPort")->setValue(Env("PGPORT", "5432").toInt());
    logon.findChild<QLineEdit*>("edUsername")->setText(Env("PGUSER", "postgres"));
    logon.findChild<QLineEdit*>("edPassword")->setText(Env("PGPASSWORD", ""));
    logon.findChild<QComboBox*>("cbbDatabase")->setEditText(Env("PGDATABASE", "postgres"));
    bool ok = Save(&logon, folder, "logon" + suffix + ".png");

    bool refreshed = false;
    QObject::connect(&form.ObjectView(), &TDBObjectView::refreshed, [&] { refreshed = true; });
    logon.Connect();
    if (!WaitFor([&] { return refreshed && !form.Work().Busy(); })) {
        std::fprintf(stderr, "the logon did not end with a filled tree\n");
        return 1;
    }
    auto* page = form.findChild<TStartTaskDlg*>("StartTaskDlg");
    if (page && WaitFor([&] { return page->isVisible(); })) {
        ok = Save(page, folder, "start-page" + suffix + ".png") && ok;
        page->reject();
    }
    auto* tree = form.findChild<QTreeView*>("tvDB");
    tree->expandAll();
    const QModelIndex tables = tree->model()->index(0, 0, tree->model()->index(0, 0));
    if (tree->model()->rowCount(tables) > 0)
        tree->setCurrentIndex(tree->model()->index(0, 0, tables));
    QTest::qWait(200);
    ok = Save(&form, folder, "main-window" + suffix + ".png") && ok;

    TLoadOptionDlg options(&form);
    options.show();
    WaitFor([&] { return options.isVisible(); });
    ok = Save(&options, folder, "options" + suffix + ".png") && ok;
    options.reject();

    // The wizard over the example session, opened at its summary, walked back
    // to its source page and then run.
    TConvertWizard* import = OpenSession1To1(&form, &factory, {}, QStringLiteral("examples/orders.jif"));
    if (!import) {
        std::fprintf(stderr, "the example session did not open\n");
        return 1;
    }
    const auto step = [&](int index) { return import->Steps()[static_cast<std::size_t>(index)]; };
    const auto shoot = [&](int index, const char* name) {
        step(index)->resize(980, 660);
        WaitFor([&] { return step(index)->isVisible(); });
        ok = Save(step(index), folder, QString::fromLatin1(name) + suffix + ".png") && ok;
    };
    shoot(2, "wizard-summary");
    step(2)->BackButton()->click();
    shoot(1, "wizard-target");
    step(1)->BackButton()->click();
    // The source page reads the session's file on its worker.
    WaitFor([&] {
        const auto* tree = step(0)->findChild<QTreeWidget*>(QStringLiteral("tvNodes"));
        return tree && tree->topLevelItemCount() == 1;
    });
    shoot(0, "wizard-source");
    step(0)->NextButton()->click();
    step(1)->NextButton()->click();
    step(2)->NextButton()->click();
    WaitFor([&] { return !import->ConvertDialog()->Running(); });
    shoot(3, "wizard-run");

    // The folder step of the N-to-1 wizard after "Preview".
    TConvertWizard* set = StartImportNTo1(&form, &factory, {});
    if (!set) {
        std::fprintf(stderr, "the N-to-1 wizard did not open\n");
        return 1;
    }
    TWizardDlg* folderStep = set->Steps().front();
    folderStep->resize(980, 660);
    folderStep->findChild<QLineEdit*>("edtDataFolder")->setText(QDir::current().absoluteFilePath("examples"));
    folderStep->findChild<QPushButton*>("btnPreview")->click();
    auto* count = folderStep->findChild<QLabel*>("lblFileCount");
    WaitFor([count] { return count->text() != QLatin1String("Files :"); });
    ok = Save(folderStep, folder, "wizard-folder" + suffix + ".png") && ok;
    // The batch file dialog for the example session, over the window's logon.
    const std::string session = Env("TARNWICK_SESSION", "examples/orders.jif").toStdString();
    TLogonOption* target = &factory.GetLogon().GetLogonOption();
    auto* batch = OpenBatchFileDialog(&form, nullptr, target, session);
    WaitFor([&] { return batch->isVisible(); });
    ok = Save(batch, folder, "batch-file" + suffix + ".png") && ok;

    // Its script as a task that has run once, in the task list.
    batch->Options().ProgramPath = Env("TARNWICK_PROGRAM", "tarnwick").toStdString();
    batch->Options().SessionFile = session;
    DeriveFileNames(session, batch->Options().LogFile, batch->Options().BatchFile);
    batch->Options().CreateBatchFile();
    const QString batchFile = QString::fromStdString(batch->Options().BatchFile);
    batch->reject();
    TCrontabStore store(TaskStatusFolder());
    for (const TScheduledTask& task : store.List())
        store.Delete(task.Id);
    const TScheduledTask task = store.Add("Orders every night", TTaskSchedule::Daily(2, 30), batchFile.toStdString());
    if (std::system(store.RunCommand(task).c_str()) != 0)
        std::fprintf(stderr, "the task's run failed\n");
    TTaskListDlg list(&form);
    bool listed = false;
    QObject::connect(&list, &TTaskListDlg::refreshed, [&] { listed = true; });
    list.open();
    list.Refresh();
    WaitFor([&] { return listed && list.isVisible(); });
    ok = Save(&list, folder, "task-list" + suffix + ".png") && ok;

    // The wizard's schedule page, as "Create && Schedule Task" opens it, for a weekly run.
    list.NewTask(batchFile);
    auto* wizard = list.findChild<TNewTaskWizard*>();
    WaitFor([&] { return wizard->isVisible(); });
    wizard->next();
    if (auto* weekly = wizard->findChild<QRadioButton*>("rbWeekly"))
        weekly->click();
    WaitFor([&] { return wizard->currentId() == 1; });
    ok = Save(wizard, folder, "new-task-wizard" + suffix + ".png") && ok;
    wizard->reject();
    list.reject();

    // The create-table dialog with columns proposed from a source, in both views.
    form.TableCreator().CreateTable(QStringLiteral("public"), "Orders Copy",
                                    {{"id", "integer"}, {"customer.name", ""}, {"customer.city", ""},
                                     {"ordered", "timestamp"}, {"total", "numeric"}, {"paid", "boolean"}});
    TCreateTableDlg& create = form.TableCreator().Dialog();
    if (WaitFor([&] { return create.isVisible() && !form.Work().Busy(); })) {
        ok = Save(&create, folder, "create-table" + suffix + ".png") && ok;
        create.ViewSql();
        QTest::qWait(200);
        ok = Save(&create, folder, "create-table-sql" + suffix + ".png") && ok;
        create.reject();
    }

    // The target step's parts over the example table, the map filled by names.
    TJsonSourceOptions source;
    source.OriginColumnNames = {"id", "customer.name", "customer.city", "ordered", "shipped", "total", "paid", "items"};
    source.SampleRows = {{"1001", "Ada Lovelace", "London", "2021-05-06 10:20:30", "07/05/2021", "1234,50", "yes", "[]"},
                         {"1002", "Jose D'Arcy", "Sao Paulo", "2021-05-07 08:00:00", "09/05/2021", "99,95", "no", "[]"}};
    auto dest = NewTableDestOptions(&factory);
    dest->SchemaOptions().Schema = "public";
    dest->TableOptions().TableName = "example_orders";
    dest->TableOptions().LoadType = "Upsert";
    dest->TableOptions().UpdateKey = "id";
    dest->AfterLoad();
    TSetTableDlg host;
    host.SetSteps({QStringLiteral("Source=Open Source"), QStringLiteral("Target=Set Target"),
                   QStringLiteral("Summary=Summary"), QStringLiteral("Convert=Convert Data")},
                  1);
    TTableDestUIPackage destPackage;
    TFieldMapUIPackage mapPackage;
    destPackage.BindControls(&host);
    mapPackage.BindControls(&host);
    TTableDestController destController;
    destController.SetOptions(dest.get());
    TTableFieldMapController mapController;
    mapController.SetItemOptions(&source, dest.get());
    destController.Initialize(&destPackage);
    mapController.Initialize(&mapPackage);
    destController.LoadSessionOptions();
    mapController.DestChanged();
    TFieldMapModel& map = mapController.MapView().Model();
    map.setData(map.index(7, TFieldMapModel::colInclude), Qt::Unchecked, Qt::CheckStateRole);
    map.setData(map.index(2, TFieldMapModel::colNullIf), QStringLiteral("n/a"), Qt::EditRole);
    host.resize(820, 560);
    host.show();
    WaitFor([&] { return host.isVisible(); });
    ok = Save(&host, folder, "target-step" + suffix + ".png") && ok;
    // As it shows while the wizard's connection opens.
    host.SetConnecting(true);
    ok = Save(&host, folder, "target-step-connecting" + suffix + ".png") && ok;
    host.SetConnecting(false);
    host.hide();

    // The SQL window as "View Table Data" opens it on the selected table, then an error.
    form.ViewTableData();
    auto* sql = form.findChild<TSqlForm*>();
    if (!sql || !WaitFor([&] { return !sql->Running() && sql->Grid().isVisible(); })) {
        std::fprintf(stderr, "the SQL window showed no rows\n");
        return 1;
    }
    ok = Save(&form, folder, "sql-window" + suffix + ".png") && ok;
    sql->SetSql(QStringLiteral("select customer_name, total\n  from example_order\n where paid"));
    sql->Run();
    WaitFor([&] { return !sql->Running(); });
    ok = Save(&form, folder, "sql-error" + suffix + ".png") && ok;

    // The create-table dialog while its statements run: another connection
    // creating a table of that name holds them until it rolls back.
    TConnection holder;
    holder.Open();
    holder.Execute("begin");
    holder.Execute("create table public.orders_copy (id integer)");
    form.TableCreator().CreateTable(QStringLiteral("public"), "Orders Copy", {{"id", "integer"}, {"total", "numeric"}});
    auto* status = create.findChild<QLabel*>("lblStatus");
    if (WaitFor([&] { return create.isVisible() && !form.Work().Busy(); })) {
        create.findChild<QPushButton*>("btnOK")->click();
        if (WaitFor([&] { return status->isVisible(); }))
            ok = Save(&create, folder, "create-table-creating" + suffix + ".png") && ok;
    }
    holder.Execute("rollback");
    WaitFor([&] { return !form.Work().Busy(); });
    holder.Execute("drop table if exists public.orders_copy");

    return ok ? 0 : 1;
}
