/*
 * Shuts a socket down when a step of work outlasts its allowance, from a watch thread that shares
 * one mutex with the callers. start arms a deadline and wakes the watch, which sleeps until that
 * time or a change, and stop disarms it. setSocket names what gets broken; expired tells whether
 * the last armed step was cut off.
 */
#include "records/socketbreak.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace Records {

void breakSocket(qintptr socket)
{
    // A negative value, -1 for no socket, shuts nothing down.
    if (socket < 0)
        return;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(socket), SD_BOTH);
#else
    ::shutdown(int(socket), SHUT_RDWR);
#endif
}

SocketDeadline::SocketDeadline() : m_watch([this](std::stop_token stop) { watch(stop); }) {}

SocketDeadline::~SocketDeadline()
{
    m_watch.request_stop(); // wakes its wait
    m_watch.join();
}

void SocketDeadline::setSocket(qintptr socket)
{
    std::lock_guard lock(m_mutex);
    m_socket = socket;
}

void SocketDeadline::start(std::chrono::seconds allowance)
{
    {
        std::lock_guard lock(m_mutex);
        // A zero allowance disarms: stop() calls start(0 s), and the watch then waits for the next
        // armed start.
        m_armed = allowance.count() > 0;
        m_deadline = std::chrono::steady_clock::now() + allowance;
        m_expired = false;
    }
    m_changed.notify_all();
}

bool SocketDeadline::expired() const
{
    std::lock_guard lock(m_mutex);
    return m_expired;
}

void SocketDeadline::watch(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (!m_armed) {
            m_changed.wait(lock, stop, [this] { return m_armed; });
            continue;
        }
        const auto deadline = m_deadline;
        // True when a later start or stop changed the deadline in time, so the loop looks again.
        if (m_changed.wait_until(lock, stop, deadline,
                                 [&] { return !m_armed || m_deadline != deadline; }))
            continue;
        // A stop request also ends the wait with false, and must not count as an expired deadline.
        if (stop.stop_requested())
            break;
        // The step outlasted its allowance: end the statement that waits on the network.
        m_armed = false;
        // Disarmed, so one deadline breaks the socket only once.
        m_expired = true;
        breakSocket(m_socket);
    }
}

} // namespace Records
