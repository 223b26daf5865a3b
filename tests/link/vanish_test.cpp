/*
 * Exercises the `SerialPort` facade against bare pseudo-terminals: the far side hanging up, a run
 * cancelled in the middle of a long write, opens that must fail, and the settings text with its
 * per-character line time. `BarePty` owns the master end, and `pull` closes it, which the port
 * side sees as a hang-up.
 */
#include "link/cancellation.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tests/support/portmapfixture.h"

#include "tests/support/cputime.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <fcntl.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace Link;

namespace {
// A bare pseudo-terminal whose far side the test can pull away like a USB cable.
struct BarePty
{
    // Reset to -1 by `pull`, so the destructor's own `pull` never closes the descriptor twice.
    int master = -1;
    QString device;

    BarePty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = QString::fromLocal8Bit(ptsname(master));
    }
    void pull()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    ~BarePty() { pull(); }
};
} // namespace

// After the hang-up, the port must signal `connectionLost` exactly once, close itself, refuse
// output, report an empty buffer, and use under 0.1 s of processor time over the following
// half-second wait.
TEST(SerialPortFacade, DeviceThatVanishesClosesThePortOnceAndLeavesTheProcessorIdle)
{
    PortMapFixture ports;
    BarePty pty;
    ports.map(1, pty.device);

    const Cancellation run;
    SerialPort port(run);
    QSignalSpy lost(&port, &SerialPort::connectionLost);
    ASSERT_TRUE(port.setPortOpen(true)) << port.errorString().toStdString();
    ASSERT_TRUE(port.Output(QByteArray("*?")));

    pty.pull();
    // The reply window the program would be in when the cable is pulled.
    waitUntil(0.6, run, [&] { return port.InBufferCount() >= 3; });
    // Processor time is sampled across a plain half-second wait that starts after the hang-up has
    // been seen. Repeated read errors during that wait would show up as busy time.
    const double cpuBefore = processCpuSeconds();
    WaitSeconds(0.5, run);
    const double cpu = processCpuSeconds() - cpuBefore;

    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(port.Output(QByteArray("*#")));
    EXPECT_TRUE(port.Input().isEmpty());
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_LT(cpu, 0.1) << "no error storm after the hang-up";
}

// The run ends while a long write is still on the line: the drain returns at once and
// nothing written afterwards reaches the device. Closing the port is left to the run.
TEST(SerialPortFacade, ACancelledRunSendsNothingMoreAndStopsWaitingForTheLine)
{
    PortMapFixture ports;
    BarePty pty;
    ports.map(1, pty.device);

    Cancellation run;
    SerialPort port(run);
    ASSERT_TRUE(port.setSettings("9600,n,8,2"));
    ASSERT_TRUE(port.setPortOpen(true)) << port.errorString().toStdString();
    // At 9600 baud with 8 data bits and 2 stop bits, each character takes 11 bit times, so 1800
    // characters take about 1800 × 11 / 9600 ≈ 2.06 s on the line.
    const QByteArray twoSecondsOfLine(1800, 'x');
    ASSERT_TRUE(port.Output(twoSecondsOfLine));
    // The cancel runs from the event loop, so it can only fire if `drain` keeps handling events
    // while it waits.
    QTimer::singleShot(100, [&] { run.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(port.drain());
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(port.Output(QByteArray("*#")));
    EXPECT_TRUE(port.PortOpen());

    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    // The master was set non-blocking just above, so this loop ends once nothing is left to read.
    // Equality shows that the bytes queued before the cancel all arrived and the refused "*#" did
    // not.
    QByteArray received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pty.master, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    EXPECT_EQ(received, twoSecondsOfLine);
}

// Three cases fail to open: a mapped path with no device behind it, a COM number with no mapping,
// and a second opener of a device already held. The mapped cases name their COM number in the
// error.
TEST(SerialPortFacade, OpeningAMissingOrHeldPortFailsWithAReason)
{
    PortMapFixture ports;
    BarePty pty;
    ports.map(2, pty.device);
    ports.map(4, ports.devicePath("nothing-here"));

    const Cancellation run;
    SerialPort missing(run);
    missing.setCommPort(4);
    EXPECT_FALSE(missing.setPortOpen(true));
    EXPECT_TRUE(missing.errorString().contains("COM4"));

    SerialPort unmapped(run);
    unmapped.setCommPort(5);
    EXPECT_FALSE(unmapped.setPortOpen(true));

    SerialPort first(run);
    first.setCommPort(2);
    ASSERT_TRUE(first.setPortOpen(true));
    SerialPort second(run);
    second.setCommPort(2);
    EXPECT_FALSE(second.setPortOpen(true)) << "the lock file refuses a second opener";
    EXPECT_TRUE(second.errorString().contains("COM2"));
}

// The defaults are COM1, "9600,n,8,1", text input mode, input length 0, and closed. A character is
// a start bit, 8 data bits and the stop bits: 10/9600 s with one stop bit, 11/9600 s with two. Bad
// text is refused and leaves the settings unchanged.
TEST(SerialPortFacade, SettingsTextAndLineTime)
{
    const Cancellation run;
    SerialPort port(run);
    EXPECT_EQ(port.CommPort(), 1);
    EXPECT_EQ(port.Settings(), "9600,n,8,1");
    EXPECT_EQ(port.InputMode(), SerialPort::comInputModeText);
    EXPECT_EQ(port.InputLen(), 0);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_NEAR(port.characterSeconds(), 10.0 / 9600, 1e-9);
    ASSERT_TRUE(port.setSettings("9600,n,8,2"));
    EXPECT_EQ(port.Settings(), "9600,n,8,2");
    EXPECT_NEAR(port.characterSeconds(), 11.0 / 9600, 1e-9);
    EXPECT_FALSE(port.setSettings("9600,x,8,2"));
    EXPECT_FALSE(port.setSettings("fast"));
    EXPECT_EQ(port.Settings(), "9600,n,8,2");
}
