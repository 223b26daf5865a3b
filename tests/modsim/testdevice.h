#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// One open of a device, set up as the tools set up their port: 9600 baud, no parity,
// 8 data bits, 2 stop bits (or 1 for the discovery probe).
class Device
{
public:
    explicit Device(const QString &path, int stopBits = 2)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        if (m_fd < 0)
            return;
        termios settings;
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        cfsetspeed(&settings, B9600);
        settings.c_cflag =
            (settings.c_cflag & ~(CSTOPB | PARENB)) | CLOCAL | CREAD | (stopBits == 2 ? CSTOPB : 0);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~Device() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const { return m_fd >= 0; }
    bool write(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until `count` bytes came, the device hung up, or the time ran out.
    QByteArray read(int count, int timeoutMs = 1000)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        m_hungUp = false;
        while (got.size() < count && clock.elapsed() < timeoutMs) {
            pollfd state{m_fd, POLLIN, 0};
            if (poll(&state, 1, int(timeoutMs - clock.elapsed())) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                m_hungUp = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }
    bool hungUp() const { return m_hungUp; }

private:
    int m_fd = -1;
    bool m_hungUp = false;
};
