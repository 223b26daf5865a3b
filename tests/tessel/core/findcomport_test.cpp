#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/serialport.h"
#include "tessel/core/findcomport.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <gtest/gtest.h>

using namespace Link;
using namespace Tessel;

// The register utility's scan on top of the link's discovery: the command box shows an
// asterisk for every port tried, and a scan while connected closes the port first.

TEST(FindComPort, ModuleOnCom3BehindAnAbsentAndASilentPort)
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
    SessionRecorder bench;
    bench.command = "C B4\r\n";
    EXPECT_EQ(FindComPort(port, bench.display()), 3);
    EXPECT_EQ(bench.command, "***") << "the box is cleared, then one asterisk per port";
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InputMode(), SerialPort::comInputModeText);

    // A scan while connected closes the port first and finds the module again.
    ASSERT_TRUE(OpenComPort(port, 3));
    port.setInputMode(SerialPort::comInputModeBinary);
    EXPECT_EQ(FindComPort(port, bench.display()), 3);
    EXPECT_EQ(bench.command, "***");
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.InputMode(), SerialPort::comInputModeText);
}

TEST(FindComPort, NoModuleTriesAllSixteenPortsAndReturnsZero)
{
    PortMapFixture ports; // every COM number mapped to nothing
    const Cancellation run;
    SerialPort port(run);
    SessionRecorder bench;
    EXPECT_EQ(FindComPort(port, bench.display()), 0);
    EXPECT_EQ(bench.command, QString(16, '*'));
}
