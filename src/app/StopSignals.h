#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a stop request of an unattended run,
// so that a run ended by Ctrl+C, timeout(1) or a closed terminal still ends its
// log with the stop and the totals. The handler only writes the signal into a
// pipe; a watcher thread reads it and calls the stop. A second SIGINT ends the
// process at once with exit code 1.
#include <functional>
#include <thread>

namespace tarnwick {

class TStopSignals {
public:
    // Installs the handlers; `onStop` is called on the watcher thread for each
    // signal. Only one object may exist at a time.
    explicit TStopSignals(std::function<void()> onStop);
    // Puts the earlier handlers back and ends the watcher.
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    void Watch();

    std::function<void()> OnStop;
    int ReadEnd = -1;
    std::thread Watcher;
};

} // namespace tarnwick
