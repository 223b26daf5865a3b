#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace WindowHelpers {

// Paces the showing of something that changes at every exchange with the module (a box's
// appended lines, a progress bar): at most once per interval while changes keep coming.
// A show happens SettleMs after a change once the interval has passed since the last
// show; the last change of a burst shows at most twice the interval after the show before
// it. An interval of 0 shows at every round of window events, at once.
//
// Why not at once when paced: the program reports an answer right after it has handed the
// module the next frame. A paint at that moment takes both processor cores of a small
// machine (Qt spreads large fills over its own threads) just when the kernel has to move
// the frame to the line and the module's side has to take it, and delayed the frame by up
// to a millisecond every few dozen exchanges. SettleMs later the frame is on its way and
// the answer is still several characters off. A paced show paints at once (repaint), for
// the same reason: left to the window's next update, the paint would come some 5 ms
// later and could meet the answer.
class ShowPacer : public QObject
{
public:
    ShowPacer(QObject *parent, int intervalMs, std::function<void()> show);

    // Something changed: show it within the rules above.
    void changed();

    void setInterval(int milliseconds) { m_intervalMs = qMax(0, milliseconds); }
    int interval() const { return m_intervalMs; }

    static constexpr int SettleMs = 2;

private:
    void showNow();

    std::function<void()> m_show;
    int m_intervalMs;
    bool m_queued = false; // a show is due: at the next round of events, or SettleMs on
    QTimer m_later;        // a paced show, or the show of a burst's last change
    QElapsedTimer m_lastShow;
};

} // namespace WindowHelpers
