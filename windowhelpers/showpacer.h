#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace WindowHelpers {

// Paces the showing of something that changes at every exchange with the module (a box's
// appended lines, a progress bar): at most once per interval while changes keep coming.
// A show happens at the round of window events after a change once the interval has
// passed since the last show, so it falls where the program steps (after an answer,
// before the next frame goes out), not when a timer happens to fire; the last change of
// a burst shows at most twice the interval after the show before it. An interval of 0
// shows at every round.
class ShowPacer : public QObject
{
public:
    ShowPacer(QObject *parent, int intervalMs, std::function<void()> show);

    // Something changed: show it within the rules above.
    void changed();

    void setInterval(int milliseconds) { m_intervalMs = qMax(0, milliseconds); }
    int interval() const { return m_intervalMs; }

private:
    void showNow();

    std::function<void()> m_show;
    int m_intervalMs;
    bool m_queued = false; // a show waits for the next round of window events
    QTimer m_later;        // the show of a burst's last change
    QElapsedTimer m_lastShow;
};

} // namespace WindowHelpers
