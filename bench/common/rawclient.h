#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// The least a program can do on this machine at this moment: plain blocking reads and
// writes on the device, no event loop, no window, no facade. Its figures against the same
// simulator, taken beside the tools', say how much of an exchange's time is the machine's
// (the pseudo-terminal's hand-over, the simulator's wake-ups, the load) and how much is
// the tool's own.
namespace RawClient {

inline double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class Device
{
public:
    explicit Device(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (m_fd < 0)
            return;
        termios settings{};
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        cfsetspeed(&settings, B9600);
        settings.c_cflag |= CLOCAL | CREAD | CSTOPB;
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~Device()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count =
                ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += count;
        }
        return true;
    }

    // Reads until `count` bytes came or `seconds` passed.
    QByteArray read(int count, double seconds)
    {
        QByteArray bytes;
        const double end = monotonicSeconds() + seconds;
        while (bytes.size() < count) {
            const double left = end - monotonicSeconds();
            if (left <= 0)
                break;
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, int(left * 1000) + 1) <= 0)
                continue;
            char buffer[64];
            const ssize_t got =
                ::read(m_fd, buffer, size_t(qMin<qsizetype>(64, count - bytes.size())));
            if (got > 0)
                bytes.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                break;
        }
        return bytes;
    }

    void sleep(double seconds)
    {
        timespec pause{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
        nanosleep(&pause, nullptr);
    }

private:
    int m_fd = -1;
};

} // namespace RawClient
