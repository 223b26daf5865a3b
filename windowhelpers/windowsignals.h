#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace WindowHelpers {

// SIGTERM (a logout, a service stop) and SIGINT (Ctrl+C in the terminal that started the
// window) close the window as File Exit does, so that it ends as it always ends: the run
// stops, the window placement is stored, the port is closed. A second signal, while the
// window is still closing, ends the program at once. Does nothing on Windows, which has
// no such signals for a window.
class WindowSignals : public QObject
{
public:
    explicit WindowSignals(QWidget &window);
    ~WindowSignals() override;

private:
    QWidget &m_window;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace WindowHelpers
