#pragma once

#include "link/frames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>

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

// Register reads in controller B4, special function 00, from address 0 on, as a dump
// sends them. False when the device would not open or a read got no answer.
inline bool dump(const QString &path, int reads)
{
    Device device(path);
    if (!device.isOpen())
        return false;
    bool answered = true;
    for (int address = 0; address < reads; ++address) {
        device.write(Link::ReadCommand(0xB4, 0x00, quint16(address)));
        answered = device.read(3, 0.06).size() == 3 && answered;
    }
    return answered;
}

// The boot loader's load of these words and their read-back, as an update's last image
// and its verify send them. False when the device would not open, the module did not say
// "go" or a word came back wrong.
inline bool loadAndVerify(const QString &path, const QList<qint32> &words)
{
    constexpr double CharacterSeconds = 11 / 9600.0;
    Device device(path);
    if (!device.isOpen())
        return false;
    device.write(Link::BootModeCommand());
    device.sleep(0.05);
    device.write(Link::ResetCommand());
    device.sleep(2);
    QByteArray load = Link::LoadBeginCommand();
    for (qint32 word : words)
        load += Link::LoadWordCommand(word);
    device.write(load);
    device.sleep(double(load.size()) * CharacterSeconds + 0.05);
    device.write(Link::LoadEndCommand());
    device.sleep(3); // the boot loader's programming time
    device.write(Link::BootReadCommand());
    if (!device.read(2, 1).contains(Link::BootLoaderReady))
        return false;
    int matched = 0;
    for (qint32 word : words) {
        device.write(Link::BootReadCommand());
        const QByteArray answer = device.read(3, 1);
        if (answer.size() == 3 &&
            ((quint8(answer[0]) << 16) | (quint8(answer[1]) << 8) | quint8(answer[2])) == word)
            ++matched;
    }
    return matched == words.size();
}

} // namespace RawClient
