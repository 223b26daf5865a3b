#include "windowhelpers/windowsignals.h"

#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace WindowHelpers {

#ifdef Q_OS_UNIX

namespace {

// The handler only writes a byte; the window is closed from the event loop.
int signalPipe[2] = {-1, -1};

void noteSignal(int number)
{
    // Whatever comes next is the default: a window that does not close in time can still
    // be ended by a second SIGTERM.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(number, &standard, nullptr);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

} // namespace

WindowSignals::WindowSignals(QWidget &window) : m_window(window)
{
    if (signalPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t taken = read(signalPipe[0], &byte, 1);
        m_window.close();
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

WindowSignals::~WindowSignals()
{
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &standard, nullptr);
    sigaction(SIGINT, &standard, nullptr);
}

#else

WindowSignals::WindowSignals(QWidget &window) : m_window(window) {}

WindowSignals::~WindowSignals() = default;

#endif

} // namespace WindowHelpers
