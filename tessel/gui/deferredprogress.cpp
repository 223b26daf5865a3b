#include "tessel/gui/deferredprogress.h"

#include "windowhelpers/showpacer.h"

#include <QProgressBar>

namespace TesselWindow {

DeferredProgress::DeferredProgress(QProgressBar *bar)
    : QObject(bar), m_bar(bar), m_value(bar->value()),
      m_pacer(new WindowHelpers::ShowPacer(this, ShowEveryMs, [this] { show(); }))
{}

void DeferredProgress::setValue(int value)
{
    m_value = qBound(0, value, m_bar->maximum());
    m_pacer->changed();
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
    // QProgressBar paints itself at once when its value changes visibly: the show comes
    // where a paint does no harm (see ShowPacer).
    m_bar->setValue(m_value);
}

} // namespace TesselWindow
