#include "link/wait.h"

#include "link/cancellation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace Link {

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntil(double seconds, const Cancellation &run, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 durationNs = qint64(seconds * 1e9);

    // The timer only wakes the event queue; the clock decides when the wait ends, so a
    // timer that fires early merely costs one more round.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);

    for (;;) {
        if (done && done())
            return true;
        if (run.isCancelled())
            return false;
        const qint64 leftNs = durationNs - clock.nsecsElapsed();
        if (leftNs <= 0)
            return done ? done() : false;
        const qint64 leftMs = leftNs / 1000000;
        if (leftMs >= 2) {
            // Wake a millisecond early: timers resolve whole milliseconds and may be late.
            wake.start(int(qMin<qint64>(leftMs - 1, CancelCheckMs)));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            // The last millisecond or two: poll, so the wait ends on time.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}

void WaitSeconds(double seconds, const Cancellation &run)
{
    waitUntil(seconds, run, nullptr);
}

} // namespace Link
