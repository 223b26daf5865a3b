#pragma once

#include <QStatusBar>
#include <QTimer>

class QLabel;

namespace TesselWindow {

// The main window's status bar: a status panel that stretches over the bar, then the
// current date and the current time, which a timer keeps up to date.
class StatusPanels : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusPanels(QWidget *parent = nullptr);

    void setStatusText(const QString &text);
    QString statusText() const;
    QString dateText() const;
    QString timeText() const;

    QLabel *statusPanel() const { return m_status; }
    QLabel *datePanel() const { return m_date; }
    QLabel *timePanel() const { return m_time; }

private:
    void showClock();

    QLabel *m_status;
    QLabel *m_date;
    QLabel *m_time;
    QTimer m_clock;
};

} // namespace TesselWindow
