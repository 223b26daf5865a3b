#pragma once

#include <QObject>

class QProgressBar;

// A progress bar moved to its latest value when the window next handles its events,
// not at every step: QProgressBar repaints itself at once on most changes of its value,
// and a dump would pay for that between a register's answer and the next read. Every
// step in between costs one number; what the window shows is always the latest.
class DeferredProgress : public QObject
{
public:
    explicit DeferredProgress(QProgressBar *bar);

    // The value, held within 0 and the bar's maximum; shown on the next round of events.
    void setValue(int value);
    int value() const { return m_value; }

    // The bar keeps its value, at the new maximum at most (QProgressBar alone would
    // forget a value out of its new range).
    void setMaximum(int maximum);
    int maximum() const;

private:
    void show();

    QProgressBar *m_bar;
    int m_value = 0;
    bool m_showPending = false;
};
