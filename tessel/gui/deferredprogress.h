#pragma once

#include <QObject>

class QProgressBar;

namespace WindowHelpers {
class ShowPacer;
}

namespace TesselWindow {

// A progress bar moved to its latest value a few times a second, when the window handles
// its events, not at every step: QProgressBar repaints itself at once on most changes of
// its value, and a dump would pay for that between a register's answer and the next read
// (and on a busy machine, for the painting that follows, while the answer comes in). Every
// step in between costs one number; the value asked for is always the latest.
//
// The bar moves a couple of milliseconds after a step once ShowEveryMs has passed since
// it last moved (WindowHelpers::ShowPacer), so it is painted while the frame just sent is
// on the line and its answer is still to come; a last step shows within twice that time.
class DeferredProgress : public QObject
{
public:
    explicit DeferredProgress(QProgressBar *bar);

    // The value, held within 0 and the bar's maximum; shown within 2 * ShowEveryMs.
    void setValue(int value);
    int value() const { return m_value; }

    // The bar keeps its value, at the new maximum at most (QProgressBar alone would
    // forget a value out of its new range).
    void setMaximum(int maximum);
    int maximum() const;

    // Five times a second: enough to watch a dump move; each show lays out and paints
    // (about a millisecond of processor on a slow machine, taken from the simulated or
    // real line's partner on two cores), so fewer shows are a dump's cheapest saving.
    static constexpr int ShowEveryMs = 200;

private:
    void show();

    QProgressBar *m_bar;
    int m_value = 0;
    WindowHelpers::ShowPacer *m_pacer;
};

} // namespace TesselWindow
