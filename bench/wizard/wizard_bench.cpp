// The wizard's two figures, measured on the real pages under a display:
//   wizard_bench FILE...                      how long the source page takes to
//                                             show each file's tree and first
//                                             rows, and its record count, the
//                                             files opened one after another
//                                             (a later file finds the page and
//                                             the caches holding the earlier)
//   wizard_bench --run TABLE FILE             how many times a second the run
//                                             step's controls change during a
//                                             load of FILE (one object per line)
//                                             into TABLE (auto-mapped by name)
//   wizard_bench --reopen JIF                 the window's longest pause while a
//                                             saved session opens at its summary
//                                             and walks Back to the source page
// The database is the one of PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE.
#include "app/Tarnwick.h"
#include "connection/DBLogon.h"
#include "convert/DBObjectFactory.h"
#include "ui/Application.h"
#include "ui/framework/ConvertSessionViewConfiguration.h"
#include "ui/framework/MessageService.h"
#include "ui/pages/ExecutePage.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/WizardDialogs.h"
#include "ui/wizard/WizardStart.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace tarnwick;

namespace {

class TPrintedMessages : public TMessageService {
    static void Print(const QString& text) { std::fprintf(stderr, "[box] %s\n", qPrintable(text)); }

public:
    void Information(QWidget*, const QString&, const QString& text) override { Print(text); }
    void Warning(QWidget*, const QString&, const QString& text) override { Print(text); }
    void Error(QWidget*, const QString&, const QString& text) override { Print(text); }
    TMessageAnswer Question(QWidget*, const QString&, const QString& text) override
    {
        Print(text);
        return TMessageAnswer::No;
    }
    TMessageAnswer QuestionWithCancel(QWidget*, const QString&, const QString& text) override
    {
        Print(text);
        return TMessageAnswer::Cancel;
    }
    std::optional<QString> InputText(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Types the file into the source page and waits for the tree, the rows and the count.
void OpenFile(TWizardDlg* source, const QString& file, int ordinal)
{
    auto* edit = source->findChild<QLineEdit*>("edtDataFile");
    auto* rows = source->findChild<QLabel*>("lblRows");
    edit->setText(file);
    edit->setModified(true);
    // The longest the window's event loop went without a turn meanwhile.
    QElapsedTimer tick;
    tick.start();
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, tick.restart()); });
    beat.start(10);
    QElapsedTimer clock;
    clock.start();
    emit edit->editingFinished();
    auto* tree = source->findChild<QTreeWidget*>("tvNodes");
    WaitFor([tree] { return tree->topLevelItemCount() == 1; }, 600000);
    const qint64 shown = clock.elapsed();
    WaitFor([rows] { return rows->text() != QLatin1String("Counting..."); }, 600000);
    beat.stop();
    longest = std::max(longest, tick.elapsed());
    std::printf("file %d %-40s tree and first rows %6lld ms (%d grid rows), count %6lld ms: %s; longest pause of the window %lld ms\n",
                ordinal, qPrintable(file), shown, source->findChild<QTableWidget*>("grdSheet")->rowCount() - 1, clock.elapsed(),
                qPrintable(rows->text()), longest);
}

// The longest the window's event loop goes without a turn while `step` runs
// and until `done` holds.
struct TPauseWatch {
    QElapsedTimer Tick;
    qint64 Longest = 0;
    QTimer Beat;
    TPauseWatch()
    {
        Tick.start();
        QObject::connect(&Beat, &QTimer::timeout, [this] { Longest = std::max(Longest, Tick.restart()); });
        Beat.start(10);
    }
    qint64 Stop()
    {
        Beat.stop();
        return Longest = std::max(Longest, Tick.elapsed());
    }
};

TWizardDlg* VisibleStep(TConvertWizard& wizard)
{
    for (TWizardDlg* step : wizard.Steps())
        if (step->isVisible())
            return step;
    return nullptr;
}

int OpenSession(TDBObjectFactory& database, const QString& session)
{
    QElapsedTimer clock;
    clock.start();
    // A session that cannot be read ends its wizard once its message is shown.
    QPointer<TConvertWizard> wizard = OpenSession1To1(nullptr, &database, {}, session);
    if (!wizard) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(session));
        return 2;
    }
    const qint64 opened = clock.elapsed();
    {
        TPauseWatch watch;
        WaitFor([&wizard] { return !wizard || VisibleStep(*wizard) == wizard->SummaryDialog(); }, 600000);
        if (!wizard) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(session));
            return 2;
        }
        std::printf("session opened at its summary %lld ms (the opening call %lld ms), longest pause after it %lld ms\n",
                    clock.elapsed(), opened, watch.Stop());
    }
    for (const char* step : {"target", "source"}) {
        clock.restart();
        TPauseWatch watch;
        TWizardDlg* from = VisibleStep(*wizard);
        from->BackButton()->click();
        WaitFor([&] { return VisibleStep(*wizard) != from; }, 600000);
        QTest::qWait(200);
        std::printf("Back to the %s step %lld ms, longest pause %lld ms\n", step, clock.elapsed(), watch.Stop());
    }
    if (auto* rows = VisibleStep(*wizard)->findChild<QLabel*>("lblRows"))
        std::printf("source page: %s\n", qPrintable(rows->text()));
    delete wizard;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    InstallMessageService(std::make_unique<TPrintedMessages>());
    RegisterStartupClasses();
    TDBObjectFactory database("Postgres");
    if (!database.GetLogon().LogonFromParams({"server=" + Env("PGHOST", "127.0.0.1"), "port=" + Env("PGPORT", "5432"),
                                              "database=" + Env("PGDATABASE", "postgres"),
                                              "username=" + Env("PGUSER", "postgres"),
                                              "password=" + Env("PGPASSWORD", "")})) {
        std::fprintf(stderr, "cannot log on\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--reopen"))
        return OpenSession(database, QString::fromLocal8Bit(argv[2]));
    const bool run = argc > 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--run");
    auto* wizard = new T1To1Wizard("File", &database, nullptr);
    wizard->ShowWizard();
    TWizardDlg* source = wizard->Steps().front();
    if (!run) {
        for (int i = 1; i < argc; ++i)
            OpenFile(source, QString::fromLocal8Bit(argv[i]), i);
        delete wizard;
        return 0;
    }
    OpenFile(source, QString::fromLocal8Bit(argv[3]), 1);
    // The nested address becomes address.city and address.zip.
    auto* sublevel = source->findChild<QComboBox*>("cbbSublevel");
    sublevel->setCurrentIndex(1);
    emit sublevel->activated(1);
    source->NextButton()->click();
    TWizardDlg* target = wizard->Steps()[1];
    auto* table = target->findChild<QComboBox*>("cbbDestTable");
    const int index = table->findText(QString::fromLocal8Bit(argv[2]));
    if (index < 0) {
        std::fprintf(stderr, "no table %s\n", argv[2]);
        return 2;
    }
    table->setCurrentIndex(index);
    emit table->activated(index);
    target->NextButton()->click();
    QElapsedTimer clock;
    clock.start();
    wizard->Steps()[2]->NextButton()->click();
    TOutputDlg* convert = wizard->ConvertDialog();
    WaitFor([convert] { return !convert->Running(); }, 3600000);
    const double seconds = clock.elapsed() / 1000.0;
    auto& execute = dynamic_cast<TConvertSessionExecuteController&>(
        *wizard->Configuration().Controller(TConvertSessionViewConfiguration::Execute));
    std::printf("run %.2f s: %d display updates, %.1f a second; %s\n", seconds, execute.Display()->Updates(),
                execute.Display()->Updates() / seconds,
                qPrintable(convert->findChild<QLabel*>("lblMessage")->text()));
    std::printf("%s\n", qPrintable(convert->findChild<QPlainTextEdit*>("memOutput")->toPlainText().right(600)));
    delete wizard;
    return 0;
}
