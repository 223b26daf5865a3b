/*
 * Checks how a COM number becomes a device path: `PortMap::resolve` from a configured map plus the
 * list of present devices, and `deviceFor` reading the ports.conf file the fixture writes.
 */
#include "link/portmap.h"
#include "tests/support/portmapfixture.h"

#include <gtest/gtest.h>

using namespace Link;

TEST(PortMap, DefaultNumbersPresentDevicesWithoutGaps)
{
    const QStringList present = {"/dev/ttyACM0", "/dev/ttyUSB10", "/dev/ttyS1",
                                 "/dev/ttyUSB2", "/dev/ttyS0",    "/dev/rfcomm0"};
    struct Case
    {
        int com;
        const char *device;
    };
    // Without configuration, ttyS devices come first, then ttyUSB, ttyACM and rfcomm. Within a
    // group they go in numeric order, so ttyUSB2 comes before ttyUSB10. Numbers past the present
    // devices, 0 and 17 all give an empty path.
    const Case cases[] = {
        {1, "/dev/ttyS0"},    {2, "/dev/ttyS1"},   {3, "/dev/ttyUSB2"}, {4, "/dev/ttyUSB10"},
        {5, "/dev/ttyACM0"},  {6, "/dev/rfcomm0"}, {7, ""},             {0, ""},
        {17, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortMap::resolve(c.com, {}, present), QString::fromLatin1(c.device)) << c.com;
}

TEST(PortMap, SingleUsbAdapterIsCom1)
{
    EXPECT_EQ(PortMap::resolve(1, {}, {"/dev/ttyUSB0"}), "/dev/ttyUSB0");
}

// A configured entry overrides the default, and an empty one means no port even though a device is
// present. COM2 has no entry, so it falls back to the second present device.
TEST(PortMap, ConfiguredEntryWinsAndEmptyMeansNoPort)
{
    const PortMap::Configured configured = {{1, ""}, {3, "/dev/serial/by-id/usb-Holvar"}};
    const QStringList present = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
    EXPECT_EQ(PortMap::resolve(1, configured, present), "");
    EXPECT_EQ(PortMap::resolve(2, configured, present), "/dev/ttyUSB1");
    EXPECT_EQ(PortMap::resolve(3, configured, present), "/dev/serial/by-id/usb-Holvar");
}

TEST(PortMap, ReadsPortsConfFromTheSettingsStore)
{
    PortMapFixture ports;
    ports.map(3, "/tmp/some-module");
    // The file lies under the fixture's config home. An unmapped number reads as an empty path.
    EXPECT_EQ(PortMap::configFile(), ports.configHome() + "/Holvar/ports.conf");
    EXPECT_EQ(PortMap::deviceFor(3), "/tmp/some-module");
    EXPECT_EQ(PortMap::deviceFor(1), "");
}
