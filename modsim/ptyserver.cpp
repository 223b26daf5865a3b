#include "modsim/ptyserver.h"

#include "modsim/monotonicclock.h"
#include "modsim/ptylink.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace Modsim {

namespace {

// How often the line settings of an open device are looked at.
constexpr double kSettingsCheckSeconds = 0.05;
// How often a device that nobody holds is looked at: its master side reports a
// hang-up at every poll, so it cannot be waited on.
constexpr double kIdleCheckSeconds = 0.005;

} // namespace

PtyServer::PtyServer()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = ends[0];
        m_wakeWrite = ends[1];
    }
}

PtyServer::~PtyServer()
{
    m_links.clear();
    if (m_wakeRead >= 0)
        close(m_wakeRead);
    if (m_wakeWrite >= 0)
        close(m_wakeWrite);
}

bool PtyServer::addLink(const LinkOptions &options, std::string &error)
{
    auto link = std::make_unique<PtyLink>(options);
    if (!link->create(error))
        return false;
    m_links.push_back(std::move(link));
    return true;
}

void PtyServer::requestStop()
{
    m_stopRequested = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &wake, 1);
}

void PtyServer::run()
{
#ifdef __linux__
    // The simulator is the tools' measuring instrument: it must wake when a byte is due,
    // not up to the kernel's default 50 us later (the slack is this thread's own).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    std::vector<pollfd> watched;
    while (!m_stopRequested) {
        double now = monotonicSeconds();
        double deadline = now + kSettingsCheckSeconds;
        watched.assign(1, pollfd{m_wakeRead, POLLIN, 0});
        for (const auto &link : m_links) {
            link->service(monotonicSeconds());
            if (link->isGone())
                continue;
            deadline = std::min(deadline, link->nextDeadline());
            if (!link->isHeld())
                deadline = std::min(deadline, now + kIdleCheckSeconds);
            else
                watched.push_back(pollfd{link->descriptor(),
                                         short(POLLIN | (link->waitsForRoom() ? POLLOUT : 0)), 0});
        }
        const double wait = std::max(0.0, deadline - monotonicSeconds());
        timespec timeout;
        timeout.tv_sec = time_t(wait);
        timeout.tv_nsec = long((wait - std::floor(wait)) * 1e9);
        ppoll(watched.data(), watched.size(), &timeout, nullptr);
        if (watched[0].revents & POLLIN) {
            char drained[64];
            while (read(m_wakeRead, drained, sizeof drained) > 0) {
            }
        }
    }
}

} // namespace Modsim
