/*
 * Decides when a show runs: changed() either queues an immediate show, starts the short settle
 * timer, or arms a catch-up timer, and showNow() clears the queue, restarts the clock and calls
 * the callback.
 */
#include "windowhelpers/showpacer.h"

namespace WindowHelpers {

ShowPacer::ShowPacer(QObject *parent, int intervalMs, std::function<void()> show)
    : QObject(parent), m_show(std::move(show)), m_intervalMs(qMax(0, intervalMs))
{
    m_later.setSingleShot(true);
    m_later.setTimerType(Qt::PreciseTimer);
    connect(&m_later, &QTimer::timeout, this, &ShowPacer::showNow);
}

void ShowPacer::changed()
{
    if (m_queued)
        return;
    // Before the first show the whole interval counts as passed, so the first change is not held
    // back. Example: interval 50, last show 20 ms ago: the timer is set to 80 ms, landing at twice
    // the interval.
    const qint64 sinceShow = m_lastShow.isValid() ? m_lastShow.elapsed() : m_intervalMs;
    if (sinceShow >= m_intervalMs) {
        m_queued = true;
        if (m_intervalMs == 0)
            QMetaObject::invokeMethod(this, &ShowPacer::showNow, Qt::QueuedConnection);
        else
            m_later.start(SettleMs);
    } else if (!m_later.isActive()) {
        // Changes that keep coming bring the show forward; this one is for the last of them.
        m_later.start(int(2 * m_intervalMs - sinceShow));
    }
}

void ShowPacer::showNow()
{
    m_queued = false;
    m_later.stop();
    m_lastShow.start();
    m_show();
}

} // namespace WindowHelpers
