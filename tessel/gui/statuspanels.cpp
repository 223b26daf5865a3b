/*
 * Builds a status bar from three sunken label panels: a status text that stretches on the left,
 * and permanent date and time panels on the right. The constructor sizes the date and time panels
 * for their widest text. It then calls showClock, which fills both panels and rearms a single-shot
 * timer for the next second, so the clock keeps itself running from then on.
 */
#include "tessel/gui/statuspanels.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>

namespace TesselWindow {

namespace {

QLabel *sunkenPanel(const QString &name, QWidget *parent)
{
    // The status bar is the parent, so it owns and deletes the label.
    auto *panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(3, 0, 3, 0);
    return panel;
}

} // namespace

StatusPanels::StatusPanels(QWidget *parent)
    : QStatusBar(parent), m_status(sunkenPanel(QStringLiteral("statusPanel"), this)),
      m_date(sunkenPanel(QStringLiteral("datePanel"), this)),
      m_time(sunkenPanel(QStringLiteral("timePanel"), this))
{
    setSizeGripEnabled(false);
    // Stretch factor 1 gives the status panel all the width the permanent panels leave.
    addWidget(m_status, 1);
    addPermanentWidget(m_date);
    addPermanentWidget(m_time);
    m_date->setAlignment(Qt::AlignCenter);
    m_time->setAlignment(Qt::AlignCenter);
    // Wide enough for the longest date and time of the locale, so the panels keep still.
    const QFontMetrics metrics(font());
    const QLocale locale;
    m_date->setMinimumWidth(
        metrics.horizontalAdvance(locale.toString(QDate(2088, 12, 28), QLocale::ShortFormat)) + 16);
    m_time->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("88:88:88")) + 16);

    m_clock.setSingleShot(true);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &StatusPanels::showClock);
    showClock();
}

void StatusPanels::setStatusText(const QString &text)
{
    m_status->setText(text);
}

QString StatusPanels::statusText() const
{
    return m_status->text();
}

QString StatusPanels::dateText() const
{
    return m_date->text();
}

QString StatusPanels::timeText() const
{
    return m_time->text();
}

void StatusPanels::showClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setText(QLocale().toString(now.date(), QLocale::ShortFormat));
    m_time->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
    // The next update comes just after the next second begins.
    m_clock.start(1000 - now.time().msec() + 5);
}

} // namespace TesselWindow
