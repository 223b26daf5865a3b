#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Records {

// Shuts a connected socket down both ways: a thread blocked reading it wakes at once and
// finds the connection ended. The socket stays open until its owner closes it.
void breakSocket(qintptr socket);

// A client-side deadline on a connection: a network that takes the bytes and never answers
// (a proxy that stops forwarding, a server that hangs) keeps no statement waiting for ever.
// Each step of work touches it; when a step outlasts its allowance, a watch thread breaks
// the socket and the blocked statement fails at once.
class SocketDeadline
{
public:
    SocketDeadline();
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline &) = delete;
    SocketDeadline &operator=(const SocketDeadline &) = delete;

    // The socket to break; -1 when there is none (closed).
    void setSocket(qintptr socket);
    // A step begins that may take this long; 0 s: no deadline.
    void start(std::chrono::seconds allowance);
    void stop() { start(std::chrono::seconds(0)); }
    // Whether the deadline broke the socket since the last start.
    bool expired() const;

private:
    void watch(std::stop_token stop);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    qintptr m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_armed = false;
    bool m_expired = false;
    std::jthread m_watch;
};

} // namespace Records
