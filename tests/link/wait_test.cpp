/*
 * Checks `WaitSeconds` and `waitUntil`. A wait must last its time while still running timers and
 * queued calls, without spinning the processor, and must end early when its condition holds or the
 * `Cancellation` is cancelled.
 */
#include "link/wait.h"

#include "link/cancellation.h"
#include "tests/support/cputime.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Link;

TEST(Wait, LastsItsDurationHandlesEventsAndLeavesTheProcessorIdle)
{
    int timerEvents = 0;
    int clicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++timerEvents; });
    // A 100 ms ticker over a one-second wait fires about ten times. Requiring at least 8 allows
    // for scheduling slack.
    ticker.start(100);
    // A queued call stands in for a click handled while the wait runs.
    QMetaObject::invokeMethod(
        qApp, [&] { ++clicks; }, Qt::QueuedConnection);

    const Cancellation run;
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processCpuSeconds();
    WaitSeconds(1.0, run);
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;

    EXPECT_GE(elapsed, 1.0);
    EXPECT_LT(elapsed, 1.2);
    EXPECT_GE(timerEvents, 8);
    EXPECT_EQ(clicks, 1);
    EXPECT_LT(cpu, 0.2) << "the wait must sleep on events, not spin";
}

TEST(Wait, EndsEarlyWhenItsConditionHoldsOrTheProgramEnds)
{
    Cancellation run;
    bool ready = false;
    QTimer::singleShot(50, [&] { ready = true; });
    QElapsedTimer clock;
    clock.start();
    // The condition turns true after 50 ms, well short of the 2 s limit, and `waitUntil` reports
    // that it held.
    EXPECT_TRUE(waitUntil(2.0, run, [&] { return ready; }));
    EXPECT_LT(clock.elapsed(), 1000);

    // Cancelling ends the two-second wait early, and the `Cancellation` stays cancelled
    // afterwards.
    QTimer::singleShot(50, [&] { run.cancel(); });
    clock.restart();
    WaitSeconds(2.0, run);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(run.isCancelled());
}
