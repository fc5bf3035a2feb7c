// The runner itself: the order of the reports, the throttled progress, the
// stop request and its hook, a task that raises.
#include "RecordingObserver.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarnwick::test {
namespace {

TEST(TaskRunner, ReportsFromTheWorkerInOrderWithThrottledRisingProgress)
{
    TRecordingObserver observer;
    constexpr std::int64_t records = 200000;
    observer.RunOnWorker([](TTaskContext& context) {
        context.Message("Start Convert");
        // Reported after every record: the runner passes on only a few of them.
        for (std::int64_t i = 1; i <= records; ++i)
            context.Progress(i, records);
        context.Message("End Convert");
        return 1;
    });
    EXPECT_NE(observer.Thread, std::this_thread::get_id());
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "finished 1"}));
    EXPECT_EQ(observer.Messages, (std::vector<std::string>{"Start Convert", "End Convert"}));
    ASSERT_FALSE(observer.Positions.empty());
    EXPECT_LT(observer.Positions.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(observer.Positions.begin(), observer.Positions.end()));
    EXPECT_EQ(observer.Positions.back(), records);   // the last one always passes
    EXPECT_EQ(observer.Totals.back(), records);
}

TEST(TaskRunner, ATaskThatRaisesIsReportedFailedWithItsException)
{
    TRecordingObserver observer;
    observer.RunOnWorker([](TTaskContext&) -> int { throw Exception("Can not find file: gone.json"); });
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "failed: Can not find file: gone.json"}));
}

TEST(TaskRunner, StopRequestReachesThePollAndTheHookAlsoWhenItCameFirst)
{
    TRecordingObserver observer;
    TTaskRunner runner(observer);
    std::atomic<bool> release{false};
    std::atomic<int> hookCalls{0};
    runner.Start([&](TTaskContext& context) {
        while (!release)
            std::this_thread::yield();
        // The request came before the hook: the hook is called at once.
        const TScopedStopHook hook(context, [&] { ++hookCalls; });
        return context.StopRequested() ? 1 : 0;
    });
    EXPECT_TRUE(runner.Running());
    runner.RequestStop();
    release = true;
    runner.Wait();
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "finished 1"}));

    // A second task starts without a stop request of the first.
    runner.Start([](TTaskContext& context) { return context.StopRequested() ? 1 : 0; });
    runner.Wait();
    EXPECT_EQ(observer.Events.back(), "finished 0");
}

TEST(TaskRunner, OneTaskAtATime)
{
    TRecordingObserver observer;
    TTaskRunner runner(observer);
    std::atomic<bool> release{false};
    runner.Start([&](TTaskContext&) {
        while (!release)
            std::this_thread::yield();
        return 0;
    });
    EXPECT_THROW(runner.Start([](TTaskContext&) { return 0; }), Exception);
    release = true;
    runner.Wait();
    EXPECT_EQ(observer.Events, (std::vector<std::string>{"started", "finished 0"}));
}

} // namespace
} // namespace tarnwick::test
