#include "tessel/gui/deferredprogress.h"

#include <QProgressBar>
#include <QTimer>

DeferredProgress::DeferredProgress(QProgressBar *bar)
    : QObject(bar), m_bar(bar), m_value(bar->value())
{}

void DeferredProgress::setValue(int value)
{
    m_value = qBound(0, value, m_bar->maximum());
    if (!m_showPending) {
        m_showPending = true;
        QTimer::singleShot(ShowEveryMs, this, &DeferredProgress::show);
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
    m_showPending = false;
    m_bar->setValue(m_value);
}
