#include "tessel/gui/deferredprogress.h"

#include <QProgressBar>

DeferredProgress::DeferredProgress(QProgressBar *bar)
    : QObject(bar), m_bar(bar), m_value(bar->value())
{
    m_showLater.setSingleShot(true);
    connect(&m_showLater, &QTimer::timeout, this, &DeferredProgress::show);
}

void DeferredProgress::setValue(int value)
{
    m_value = qBound(0, value, m_bar->maximum());
    if (m_showQueued)
        return;
    const qint64 sinceShow = m_lastShow.isValid() ? m_lastShow.elapsed() : ShowEveryMs;
    if (sinceShow >= ShowEveryMs) {
        m_showQueued = true;
        m_showLater.stop();
        QMetaObject::invokeMethod(this, &DeferredProgress::show, Qt::QueuedConnection);
    } else if (!m_showLater.isActive()) {
        m_showLater.start(int(2 * ShowEveryMs - sinceShow));
    }
}

void DeferredProgress::setMaximum(int maximum)
{
    m_bar->setMaximum(qMax(0, maximum));
    m_value = qBound(0, m_value, m_bar->maximum());
    m_bar->setValue(m_value);
}

int DeferredProgress::maximum() const
{
    return m_bar->maximum();
}

void DeferredProgress::show()
{
    m_showQueued = false;
    m_showLater.stop();
    m_lastShow.start();
    // QProgressBar paints itself at once when its value changes; as an ordinary update,
    // the bar is painted with whatever else of the window changed in this round (a dump's
    // command box), in one paint of the window.
    m_bar->setUpdatesEnabled(false);
    m_bar->setValue(m_value);
    m_bar->setUpdatesEnabled(true);
}
