// The SQL window's result grid over a large generated result, driven as the
// user does it: run a SELECT, wait for the first rows, wait for the count,
// scroll to the last row. Prints the times and the client's memory (resident
// now and peak) after each step.
//
//   sqlwin_bench [ROWS]          (default 10000000; the server of the PG* variables)
#include "connection/Connection.h"
#include "sqlconsole/PanDBGrid.h"
#include "sqlconsole/SqlForm.h"
#include "sqlconsole/SqlGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool WaitFor(const std::function<bool()>& done, int limitMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void Report(const char* step, double ms)
{
    std::printf("%-28s %10.0f ms   resident %7.1f MiB   peak %7.1f MiB\n", step, ms, ResidentKiB() / 1024.0,
                PeakKiB() / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 10000000LL;
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Report("started", 0);

    tarnwick::TConnection settings;   // empty: libpq takes the PG* variables
    tarnwick::TSqlForm form;
    form.SetConnectionSettings(settings);
    form.resize(1000, 700);
    form.show();
    form.SetSql(QStringLiteral("select n, md5(n::text) as hash, now() as at from generate_series(1, %1) n").arg(rows));

    QElapsedTimer clock;
    clock.start();
    form.Run();
    tarnwick::TSqlGridModel& model = form.Grid().Model();
    if (!WaitFor([&] { return model.rowCount() > 0 && model.IsCached(0); })) {
        std::fprintf(stderr, "no rows\n");
        return 1;
    }
    Report("first rows shown", static_cast<double>(clock.elapsed()));
    WaitFor([&] { return !form.Running(); });
    Report("counted", static_cast<double>(clock.elapsed()));
    if (model.rowCount() != rows) {
        std::fprintf(stderr, "counted %d rows, not %lld\n", model.rowCount(), rows);
        return 1;
    }

    clock.restart();
    form.Grid().scrollToBottom();
    const int last = model.rowCount() - 1;
    WaitFor([&] { return model.IsCached(last); });
    QCoreApplication::processEvents();
    Report("scrolled to the last row", static_cast<double>(clock.elapsed()));
    std::printf("rows held by the grid: %zu\n", model.CachedRows());
    return 0;
}
