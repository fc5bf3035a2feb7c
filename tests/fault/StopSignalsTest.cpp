// SIGINT, SIGTERM and SIGHUP become a stop request of the run instead of
// ending the process; a second SIGINT ends it at once with exit code 1. Each
// case runs in a child, so a signal that is not caught ends only the child.
#include "ChildRun.h"

#include "app/StopSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace tarnwick::test {
namespace {

TEST(StopSignals, EachStopSignalRequestsAStopInsteadOfEndingTheProcess)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const ChildOutcome outcome = RunInChild([signal] {
            std::atomic<int> stops{0};
            const TStopSignals signals([&stops] { ++stops; });
            std::raise(signal);
            for (int i = 0; i < 500 && stops == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return stops == 1 ? 7 : 3;
        });
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.exitCode, 7);
    }
}

TEST(StopSignals, ASecondInterruptEndsTheProcessAtOnce)
{
    const ChildOutcome outcome = RunInChild([] {
        const TStopSignals signals([] {});   // a run that does not stop
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        return 0;
    });
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.exitCode, 1);
}

} // namespace
} // namespace tarnwick::test
