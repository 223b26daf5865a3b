#include "link/cancellation.h"
#include "link/serialport.h"
#include "ostrel/core/findusbport.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <gtest/gtest.h>

using namespace Link;
using namespace Ostrel;

// The upgrade tool's scan on top of the link's discovery: COM1 to COM8.

TEST(FindUsbPort, FindsTheModuleOnCom3)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    ASSERT_TRUE(
        modsim.start({{ports.devicePath("COM2"), {"--silent"}}, {ports.devicePath("COM3"), {}}}));
    ports.map(2, ports.devicePath("COM2"));
    ports.map(3, ports.devicePath("COM3"));

    const Cancellation run;
    SerialPort port(run);
    EXPECT_EQ(FindUsbPort(port), 3);
    EXPECT_FALSE(port.PortOpen());
}

TEST(FindUsbPort, AModuleBeyondCom8IsNotFound)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    // A module on COM9 is beyond the ports the upgrade tool knows.
    ASSERT_TRUE(modsim.start(ports.devicePath("COM9")));
    ports.map(9, ports.devicePath("COM9"));

    const Cancellation run;
    SerialPort port(run);
    EXPECT_EQ(FindUsbPort(port), 0);
    EXPECT_TRUE(modsim.receivedFrames().isEmpty());
}
