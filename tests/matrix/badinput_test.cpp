#include "link/cancellation.h"
#include "link/wait.h"
#include "tessel/core/registerutility.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Link;
using namespace Tessel;

// Input from outside that is not what it should be: a port map whose entries lead to
// things that are not serial devices, and bytes from the port that nobody asked for.

namespace {

class BadInput : public ::testing::Test
{
protected:
    BadInput() { bench.watch(utility.display()); }

    void run(const QString &script)
    {
        bench.command = script;
        utility.execute(bench.command);
    }

    PortMapFixture ports;
    SessionRecorder bench;
    Cancellation cancellation;
    RegisterUtility utility{bench, cancellation};
};

TEST_F(BadInput, PortMapEntriesThatAreNoSerialDeviceArePassedOverWithoutAWait)
{
    QTemporaryDir folder;
    ports.map(1, folder.path());                           // a directory
    ports.map(2, "/dev/null");                             // a device, but no serial port
    ports.map(3, QDir(folder.path()).filePath("ttyGone")); // nothing there
    const QString module = ports.devicePath("module");
    ports.map(4, module); // the same module under two numbers
    ports.map(5, module);
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(module));

    QElapsedTimer clock;
    clock.start();
    utility.load();
    // Only the module's own probe second and its settling second are spent.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(utility.ComPort(), 4);
    EXPECT_EQ(bench.status, "USB port found on COM4");
    run("R 01FF\r\n");
    EXPECT_EQ(bench.result, "Read      B2:0001FF B201FF\r\n");

    // COM4 gone from the map: the same device is found again as COM5.
    ports.map(4, {});
    utility.scanPort();
    EXPECT_EQ(bench.status, "USB port found on COM5");
    EXPECT_TRUE(utility.port().PortOpen());
}

TEST_F(BadInput, BytesBetweenCommandsDoNotConfuseTheNextAnswer)
{
    // After every answer the line carries noise that holds the identification's and the
    // ready answer's letters, a NUL and bytes above 7F.
    const QString module = ports.devicePath("COM3");
    ports.map(3, module);
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(
        module, {"--stray-bytes", "\\xEE\\x00goHLV\\xFF\\r\\n", "--stray-delay", "100"}));
    utility.load();
    ASSERT_TRUE(utility.port().PortOpen());
    auto strayArrived = [&] { WaitSeconds(0.3, cancellation); };

    // EXECUTE starts a new log each time: keep them all.
    QString log;
    auto execute = [&](const QString &script) {
        run(script);
        log += bench.result;
    };
    strayArrived(); // behind the probe's answer
    execute("R 01FF\r\n");
    strayArrived();
    execute("W 01FF, 12AB34\r\n");
    execute("V 01FF, 12AB34\r\n");
    strayArrived();
    execute("R 01FF\r\nR 0100\r\n");
    strayArrived();
    EXPECT_EQ(log, "Read      B2:0001FF B201FF\r\n"
                   "Write     B2:0001FF 12AB34\r\n"
                   "Validate B2:0001FF,12AB34  12AB34\r\n"
                   "Read      B2:0001FF 12AB34\r\n"
                   "Read      B2:000100 B20100\r\n");
    EXPECT_FALSE(bench.validationButton);

    // S&can Port with noise pending finds the module again.
    utility.scanPort();
    EXPECT_EQ(bench.status, "USB port found on COM3");
    strayArrived();
    run("R 0100\r\n");
    EXPECT_EQ(bench.result, "Read      B2:000100 B20100\r\n");
    // The noise did go out between the commands.
    EXPECT_GE(modsim.bytes(ModsimProcess::LogEntry::Tx).count("goHLV"), 4);
}

} // namespace
