#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Link;

// The link's discovery, which both tools' scans are built on (each tool's own scan is
// tested with its tool).

namespace {
struct Scan
{
    int found = 0;
    int tried = 0;
    double seconds = 0;
};

Scan runDiscovery(SerialPort &port)
{
    Scan scan;
    QElapsedTimer clock;
    clock.start();
    scan.found = discoverModule(port, 16, [&](int) { ++scan.tried; });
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
    const Scan scan = runDiscovery(port);
    EXPECT_EQ(scan.found, 3);
    EXPECT_EQ(scan.tried, 3);
    EXPECT_FALSE(port.PortOpen());
    // COM1 costs nothing, COM2 its full second, COM3 answers at once.
    EXPECT_GE(scan.seconds, 1.0);
    EXPECT_LT(scan.seconds, 1.8);
    // The probe went out with the facade's settings of the moment: 1 stop bit at start.
    EXPECT_EQ(modsim.receivedFrames(1).value(0), QByteArray("*?"));
    EXPECT_EQ(modsim.receivedFrames(0).value(0), QByteArray("*?"));

    // Opening for work applies 9600,n,8,2, which the module side can see.
    ASSERT_TRUE(OpenComPort(port, 3));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.Settings(), "9600,n,8,2");
    bool sawWorkSettings = false;
    for (const auto &entry : modsim.readLog(1))
        if (entry.dir == ModsimProcess::LogEntry::Line && entry.settings == "9600,n,8,2")
            sawWorkSettings = true;
    EXPECT_TRUE(sawWorkSettings);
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
    EXPECT_EQ(runDiscovery(port).found, 3);

    SerialPort holder(run);
    holder.setCommPort(3);
    ASSERT_TRUE(holder.setPortOpen(true));
    ports.map(2, "");
    EXPECT_EQ(runDiscovery(port).found, 4) << "COM3 is held, COM4 answers";
}

TEST(Discovery, NoModuleTriesAllSixteenPortsAndReturnsZero)
{
    PortMapFixture ports; // every COM number mapped to nothing
    const Cancellation run;
    SerialPort port(run);
    const Scan scan = runDiscovery(port);
    EXPECT_EQ(scan.found, 0);
    EXPECT_EQ(scan.tried, 16);
    EXPECT_LT(scan.seconds, 0.5) << "ports that do not exist are skipped without a wait";
}
