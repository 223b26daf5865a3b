#include "cancellation.h"
#include "discovery.h"
#include "modsimprocess.h"
#include "portmapfixture.h"
#include "serialport.h"
#include "wait.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
struct Scan
{
    int found = 0;
    int asterisks = 0;
    int cleared = 0;
    double seconds = 0;
};

Scan runFindComPort(SerialPort &port)
{
    Scan scan;
    QElapsedTimer clock;
    clock.start();
    scan.found = FindComPort(
        port, [&] { ++scan.cleared; }, [&] { ++scan.asterisks; });
    scan.seconds = clock.nsecsElapsed() / 1e9;
    return scan;
}
} // namespace

TEST(Discovery, ModuleOnCom3BehindAnAbsentAndASilentPort)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    ASSERT_TRUE(
        modsim.start({{ports.devicePath("COM2"), {"--silent"}}, {ports.devicePath("COM3"), {}}}));
    ports.map(1, ports.devicePath("COM1")); // mapped, but nothing is there
    ports.map(2, ports.devicePath("COM2"));
    ports.map(3, ports.devicePath("COM3"));

    const Cancellation run;
    SerialPort port(run);
    const Scan scan = runFindComPort(port);
    EXPECT_EQ(scan.found, 3);
    EXPECT_EQ(scan.asterisks, 3);
    EXPECT_EQ(scan.cleared, 1);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InputMode(), SerialPort::comInputModeText);
    // COM1 costs nothing, COM2 its full second, COM3 answers at once.
    EXPECT_GE(scan.seconds, 1.0);
    EXPECT_LT(scan.seconds, 1.8);
    // The probe went out with the facade's settings of the moment: 1 stop bit at start.
    EXPECT_EQ(modsim.receivedFrames(1).value(0), QByteArray("*?"));
    EXPECT_EQ(modsim.receivedFrames(0).value(0), QByteArray("*?"));

    // The upgrade tool's scan names the port in the selector.
    QString selector;
    EXPECT_EQ(FindUsbPort(port, [&](const QString &text) { selector = text; }), 3);
    EXPECT_EQ(selector, "USB on port COM3");
    EXPECT_FALSE(port.PortOpen());

    // Opening for work applies 9600,n,8,2, which the module side can see.
    ASSERT_TRUE(OpenComPort(port, 3));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.Settings(), "9600,n,8,2");
    bool sawWorkSettings = false;
    for (const auto &entry : modsim.readLog(1))
        if (entry.dir == ModsimProcess::LogEntry::Line && entry.settings == "9600,n,8,2")
            sawWorkSettings = true;
    EXPECT_TRUE(sawWorkSettings);

    // A scan while connected closes the port first and finds the module again.
    const Scan again = runFindComPort(port);
    EXPECT_EQ(again.found, 3);
    EXPECT_FALSE(port.PortOpen());
}

TEST(Discovery, IdentificationRulesAcrossPorts)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    // The identification split over two answers counts on the later port; lower case
    // never counts; a port held by another program is skipped like an absent one.
    ASSERT_TRUE(modsim.start({{ports.devicePath("COM1"), {"--ident", "hlv lower"}},
                              {ports.devicePath("COM2"), {"--ident", "xxH"}},
                              {ports.devicePath("COM3"), {"--ident", "LVxx"}},
                              {ports.devicePath("COM4"), {}}}));
    for (int com = 1; com <= 4; ++com)
        ports.map(com, ports.devicePath(QString("COM%1").arg(com)));

    const Cancellation run;
    SerialPort port(run);
    EXPECT_EQ(runFindComPort(port).found, 3);

    SerialPort holder(run);
    holder.setCommPort(3);
    ASSERT_TRUE(holder.setPortOpen(true));
    ports.map(2, "");
    EXPECT_EQ(runFindComPort(port).found, 4) << "COM3 is held, COM4 answers";
}

TEST(Discovery, NoModuleTriesAllSixteenPortsAndReturnsZero)
{
    PortMapFixture ports; // every COM number mapped to nothing
    const Cancellation run;
    SerialPort port(run);
    const Scan scan = runFindComPort(port);
    EXPECT_EQ(scan.found, 0);
    EXPECT_EQ(scan.asterisks, 16);
    EXPECT_LT(scan.seconds, 0.5) << "ports that do not exist are skipped without a wait";

    QString selector = "untouched";
    EXPECT_EQ(FindUsbPort(port, [&](const QString &text) { selector = text; }), 0);
    EXPECT_EQ(selector, "untouched");
}
