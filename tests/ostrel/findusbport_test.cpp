#include "link/cancellation.h"
#include "ostrel/core/findusbport.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/ostrel/quietconsole.h"
#include "link/serialport.h"

#include <gtest/gtest.h>

// The upgrade tool's scan on top of the link's discovery: COM1 to COM8, and the port
// selector names the port found.

TEST(FindUsbPort, ModuleOnCom3NamesItInTheSelector)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    ASSERT_TRUE(
        modsim.start({{ports.devicePath("COM2"), {"--silent"}}, {ports.devicePath("COM3"), {}}}));
    ports.map(2, ports.devicePath("COM2"));
    ports.map(3, ports.devicePath("COM3"));

    const Cancellation run;
    SerialPort port(run);
    QuietConsole console;
    EXPECT_EQ(FindUsbPort(port, console), 3);
    EXPECT_EQ(console.selectorText(), "USB on port COM3");
    EXPECT_FALSE(port.PortOpen());
}

TEST(FindUsbPort, NoModuleLeavesTheSelectorAlone)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    // A module on COM9 is beyond the ports the upgrade tool knows.
    ASSERT_TRUE(modsim.start(ports.devicePath("COM9")));
    ports.map(9, ports.devicePath("COM9"));

    const Cancellation run;
    SerialPort port(run);
    QuietConsole console;
    console.setSelectorText("untouched");
    EXPECT_EQ(FindUsbPort(port, console), 0);
    EXPECT_EQ(console.selectorText(), "untouched");
    EXPECT_TRUE(modsim.receivedFrames().isEmpty());
}
