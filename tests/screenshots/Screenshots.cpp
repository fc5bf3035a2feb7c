// Takes the README's pictures: the logon dialog, the start page, the main
// window after a logon with its tree filled, the Options dialog, and the SQL
// window with a table's rows and with an error, as PNG
// files in the folder given. The database is the one of PGHOST, PGPORT,
// PGUSER, PGPASSWORD and PGDATABASE. Run under a display (xvfb-run).
#include "app/Tarnwick.h"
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

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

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

    return ok ? 0 : 1;
}
