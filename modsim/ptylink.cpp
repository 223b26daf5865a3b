#include "modsim/ptylink.h"

#include "modsim/hextext.h"
#include "modsim/linesettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Modsim {

namespace {

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// Time between the last answer leaving and the device closing for --hangup-after.
constexpr double kHangupGraceSeconds = 0.05;

} // namespace

PtyLink::PtyLink(LinkOptions options)
    : m_options(std::move(options)), m_module(m_options.module),
      m_received(m_options.paced ? kCharacterSeconds : 0),
      m_sent(m_options.paced ? kCharacterSeconds : 0)
{}

PtyLink::~PtyLink()
{
    removeLink();
    if (m_master >= 0)
        close(m_master);
}

bool PtyLink::create(std::string &error)
{
    if (!m_options.logPath.empty() && !m_log.open(m_options.logPath, error))
        return false;
    if (!m_module.loadEeprom(error))
        return false;

    m_master = openDevice(m_device, error);
    if (m_master < 0)
        return false;
    return makeLink(error);
}

int PtyLink::openDevice(std::string &device, std::string &error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = systemError("cannot create a pseudo-terminal");
        return -1;
    }
    char name[PATH_MAX];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        error = systemError("cannot unlock the pseudo-terminal");
        close(master);
        return -1;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // The master reports a hang-up only once the device has been opened and closed;
    // doing that once here makes "nobody holds it" look the same from the start.
    const int opened = open(name, O_RDWR | O_NOCTTY);
    if (opened < 0) {
        error = systemError(std::string("cannot open ") + name);
        close(master);
        return -1;
    }
    close(opened);

    // Settings made on the master apply to the device the tool opens: raw, no echo,
    // 9600 baud with one stop bit, as a serial port is before a tool sets it up.
    termios settings;
    tcgetattr(master, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~CSTOPB;
    if (tcsetattr(master, TCSANOW, &settings) != 0) {
        error = systemError("cannot set the pseudo-terminal raw");
        close(master);
        return -1;
    }
    device = name;
    return master;
}

bool PtyLink::pointLinkAt(const std::string &device)
{
    // A new link beside the old one, renamed over it: the path is never missing.
    const std::string fresh = m_options.path + ".modsim-new";
    unlink(fresh.c_str());
    if (symlink(device.c_str(), fresh.c_str()) != 0)
        return false;
    if (rename(fresh.c_str(), m_options.path.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

void PtyLink::renewDevice(double now)
{
    // A real device forgets what its last holder left on it (exclusive use, TIOCEXCL,
    // and the line settings) when it is closed; a pseudo-terminal keeps them while its
    // master is open, so that nobody else could open it after a tool that ended without
    // undoing them. A fresh one takes its place behind the link instead.
    std::string device;
    std::string error;
    const int master = openDevice(device, error);
    if (master < 0 || !pointLinkAt(device)) {
        if (master >= 0)
            close(master);
        m_log.event(now, "warning", "the device could not be renewed after its close");
        return;
    }
    // A tool that opened the old device between its close and the new link keeps it.
    pollfd state{m_master, POLLIN, 0};
    poll(&state, 1, 0);
    if (!(state.revents & POLLHUP)) {
        pointLinkAt(m_device);
        close(master);
        return;
    }
    close(m_master);
    m_master = master;
    m_device = device;
}

bool PtyLink::makeLink(std::string &error)
{
    const std::string &path = m_options.path;
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0) {
        // A link left behind by a simulator that was killed is replaced; anything
        // else at the path belongs to someone else.
        if (!S_ISLNK(existing.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        if (unlink(path.c_str()) != 0) {
            error = systemError("cannot replace " + path);
            return false;
        }
    }
    if (symlink(m_device.c_str(), path.c_str()) != 0) {
        error = systemError("cannot create the link " + path);
        return false;
    }
    m_linked = true;
    return true;
}

void PtyLink::removeLink()
{
    if (!m_linked)
        return;
    m_linked = false;
    char target[PATH_MAX];
    const ssize_t length = readlink(m_options.path.c_str(), target, sizeof target - 1);
    if (length < 0)
        return;
    target[length] = '\0';
    if (m_device == target)
        unlink(m_options.path.c_str());
}

void PtyLink::service(double now)
{
    if (isGone())
        return;
    pollfd state{m_master, POLLIN, 0};
    poll(&state, 1, 0);
    bool held = !(state.revents & POLLHUP);
    if (state.revents & POLLIN)
        held = readInput(now) && held;
    noteHolder(held, now);
    takeArrivals(now);
    if (m_strayAt && now >= *m_strayAt) {
        m_strayAt.reset();
        if (m_held)
            m_sent.push(Bytes(m_options.strayBytes.begin(), m_options.strayBytes.end()), now);
    }
    sendDue(now);
    if (m_hangupDue && m_sent.empty()) {
        // Closing the master discards what the device still holds for the tool: give
        // the tool a moment to take the last answer first.
        if (!m_hangupAt)
            m_hangupAt = now + kHangupGraceSeconds;
        if (now >= *m_hangupAt)
            hangUp(now);
    }
    for (const std::string &warning : m_module.takeWarnings()) {
        std::fprintf(stderr, "modsim: %s: %s\n", m_options.path.c_str(), warning.c_str());
        m_log.event(now, "warning", warning);
    }
    m_log.flush();
}

bool PtyLink::readInput(double now)
{
    // The tool sets its line up before it writes: what it wrote went out as the device
    // is set now.
    termios settings;
    const LineFormat format =
        tcgetattr(m_master, &settings) == 0 ? lineFormatOf(settings) : kModuleLineFormat;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t count = read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            m_received.push(Bytes(buffer, buffer + count), now, 0, format);
            continue;
        }
        // EIO: the last holder of the device has closed it.
        return count < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

void PtyLink::noteHolder(bool held, double now)
{
    if (held && !m_held) {
        m_log.event(now, "open");
        m_lineSettings.clear();
    } else if (!held && m_held) {
        m_log.event(now, "close");
        // What the module was still sending goes nowhere, as on an unplugged cable.
        m_sent.clear();
        m_writeBlocked = false;
        if (m_linked)
            renewDevice(now);
    }
    m_held = held;
    if (held)
        noteLineSettings(now);
}

void PtyLink::noteLineSettings(double now)
{
    termios settings;
    if (tcgetattr(m_master, &settings) != 0)
        return;
    std::string described = lineFormatOf(settings).text();
    if (described != m_lineSettings) {
        m_lineSettings = std::move(described);
        m_log.event(now, "line", m_lineSettings);
    }
}

void PtyLink::takeArrivals(double now)
{
    const auto arrived = m_received.arrived(now);
    for (const auto &[byte, time, format] : arrived) {
        m_log.byte(time, "rx", byte);
        // The tool spoke first: the noise would land in its next answer's window.
        m_strayAt.reset();
        if (m_hangupDue)
            continue;
        auto exchange = m_module.receive(byte, time, format);
        logErrors();
        if (!exchange)
            continue;
        m_log.event(time, "frame", hexText(exchange->frame));
        if (m_held && !exchange->answer.empty()) {
            m_sent.push(exchange->answer, time + m_options.replyDelaySeconds,
                        m_options.byteGapSeconds);
            if (!m_options.strayBytes.empty())
                m_strayAt = time + m_options.replyDelaySeconds +
                            double(exchange->answer.size()) * m_options.byteGapSeconds +
                            m_options.strayDelaySeconds;
        }
        if (m_options.hangupAfterFrames && m_module.framesTaken() >= *m_options.hangupAfterFrames)
            m_hangupDue = true;
    }
    m_received.drop(arrived.size());
}

void PtyLink::logErrors()
{
    for (const ReceiveError &error : m_module.takeErrors()) {
        std::fprintf(stderr, "modsim: %s: error %s\n", m_options.path.c_str(), error.text.c_str());
        m_log.event(error.time, "error", error.text);
    }
}

void PtyLink::sendDue(double now)
{
    if (!m_held) {
        m_sent.clear();
        return;
    }
    const auto due = m_sent.arrived(now);
    if (due.empty())
        return;
    Bytes bytes;
    for (const auto &timed : due)
        bytes.push_back(timed.byte);
    m_log.syncBeforeSending();
    const ssize_t written = write(m_master, bytes.data(), bytes.size());
    if (written < 0) {
        m_writeBlocked = errno == EAGAIN;
        if (!m_writeBlocked)
            m_sent.clear(); // the device was closed under us
        return;
    }
    m_writeBlocked = std::size_t(written) < bytes.size();
    for (ssize_t i = 0; i < written; ++i)
        m_log.byte(now, "tx", bytes[std::size_t(i)]);
    m_sent.drop(std::size_t(written));
}

void PtyLink::hangUp(double now)
{
    m_log.event(now, "hangup");
    m_log.flush();
    removeLink();
    close(m_master);
    m_master = -1;
    m_held = false;
}

double PtyLink::nextDeadline() const
{
    if (isGone())
        return std::numeric_limits<double>::infinity();
    const double sending =
        m_writeBlocked ? std::numeric_limits<double>::infinity() : m_sent.nextArrival();
    const double hangingUp = m_hangupAt ? *m_hangupAt : std::numeric_limits<double>::infinity();
    const double stray = m_strayAt ? *m_strayAt : std::numeric_limits<double>::infinity();
    return std::min({m_received.nextArrival(), sending, hangingUp, stray});
}

} // namespace Modsim
