// The boot loader's ready answer when "go" comes behind chatter: however much of it is
// pending, the check reads through it within its window, and a flood of it never holds
// the check past that window.

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

using namespace Link;

namespace {

bool openForWork(SerialPort &port, int com)
{
    port.setCommPort(com);
    port.setSettings(QString::fromLatin1(WorkSettings));
    return port.setPortOpen(true);
}

TEST(ReadyAnswer, GoBehindAHundredKilobytesOfChatterIsFoundAndWhatFollowsStays)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    const QString device = ports.devicePath("COM1");
    ASSERT_TRUE(modsim.start(
        device, {"--program-time", "0", "--chatter-before-go", "100000", "--extra-bytes", "2"}));
    ports.map(1, device);
    const Cancellation run;
    SerialPort port(run);
    ASSERT_TRUE(openForWork(port, 1)) << port.errorString().toStdString();

    // Into the boot loader and through an empty load, with an update's waits.
    port.Output(BootModeCommand());
    WaitSeconds(0.05, run);
    port.Output(ResetCommand());
    WaitSeconds(2, run);
    port.Output(LoadBeginCommand());
    port.Output(LoadEndCommand());
    WaitSeconds(1, run);

    port.Output(BootReadCommand());
    EXPECT_TRUE(readReadyAnswer(port));
    EXPECT_TRUE(waitUntil(1, run, [&] { return port.InBufferCount() >= 2; }));
    EXPECT_EQ(port.Input(), QByteArray("\xEE\xEE"));
}

// A pseudo-terminal whose far side pours a given amount of chatter in, as fast as the
// line takes it.
class ChatterSource
{
public:
    ChatterSource()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(m_master);
        unlockpt(m_master);
        device = QString::fromLocal8Bit(ptsname(m_master));
        // Never block, so that the pouring ends when asked even with nobody reading.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~ChatterSource()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
        ::close(m_master);
    }
    void pour(qint64 bytes)
    {
        m_writer = std::thread([this, bytes] {
            const QByteArray pattern("oG gO g-o"); // never "go", also where it repeats
            const QByteArray chunk = pattern.repeated(512);
            qint64 left = bytes;
            qsizetype at = 0; // where the stream stands in the pattern: a write may be short
            while (left > 0 && !m_stop) {
                const ssize_t written = ::write(m_master, chunk.constData() + at,
                                                size_t(qMin<qint64>(chunk.size() - at, left)));
                if (written > 0) {
                    at = (at + written) % pattern.size();
                    left -= written;
                } else if (errno == EAGAIN) {
                    usleep(100);
                }
            }
        });
    }

    QString device;

private:
    int m_master = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_writer;
};

TEST(ReadyAnswer, MoreChatterThanASecondCanReadEndsTheCheckWhenItsWindowHasPassed)
{
    PortMapFixture ports;
    ChatterSource source;
    ports.map(1, source.device);
    const Cancellation run;
    SerialPort port(run);
    ASSERT_TRUE(openForWork(port, 1)) << port.errorString().toStdString();

    // The chatter piles up while the tool waits for something else.
    constexpr qint64 Pile = 16 * 1024 * 1024;
    source.pour(Pile);
    ASSERT_TRUE(waitUntil(30, run, [&] { return port.InBufferCount() >= Pile; }));

    QElapsedTimer clock;
    clock.start();
    const bool ready = readReadyAnswer(port, 1.0);
    const double seconds = clock.nsecsElapsed() / 1e9;

    EXPECT_FALSE(ready);
    EXPECT_LT(seconds, 1.5) << "the check must keep to its window, however much is pending";
}

} // namespace
