/*
 * Exercises manufacturing test mode with no module attached, driving the fixture's utility and
 * reading what the recording workbench shows. The first test opens the mode twice: first with no
 * scripted file name, as a cancelled dialog, then with a .cfg file that switches the window. The
 * second test builds the chain of collaborators by hand and feeds each banner code to ErrorBlock.
 * The third test presses load twice to check that each press scans and fails the same way.
 */
#include "tessel/core/configreader.h"
#include "tessel/core/manufacturingtest.h"
#include "tessel/core/moduleconnection.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/scriptinterpreter.h"
#include "tessel/core/windowstate.h"
#include "tests/tessel/core/utilityfixture.h"

using namespace Link;
using namespace Tessel;

// Manufacturing test mode without a module: the mode switch and the banner states.

namespace {

using ManufacturingMode = UtilityTest;

TEST_F(ManufacturingMode, ChoosingAFileSwitchesTheWindowAndCancellingDoesNot)
{
    // With fileNames empty, askOpenFileName returns an empty name, which acts as a cancel, but the
    // dialog is still recorded.
    utility.manufacturingTest();
    EXPECT_FALSE(utility.inTestMode());
    EXPECT_FALSE(bench.testLayout);

    bench.result = "log";
    bench.validationButton = true;
    bench.loadButtonEnabled = false;
    bench.fileNames = {"/some/where/test.cfg"};
    utility.manufacturingTest();
    // Two dialogs are recorded: the cancelled one from the first call and this one.
    ASSERT_EQ(bench.fileDialogs.size(), 2);
    EXPECT_EQ(bench.fileDialogs[1].title, "Open");
    EXPECT_EQ(bench.fileDialogs[1].filter, "(*.cfg)|*.cfg| All Files|*.*");
    EXPECT_TRUE(utility.inTestMode());
    EXPECT_EQ(utility.TestConfigFile(), "/some/where/test.cfg");
    EXPECT_EQ(bench.commandCaption, "/some/where/test.cfg");
    EXPECT_TRUE(bench.resultCaption.isEmpty());
    EXPECT_TRUE(bench.testLayout);
    EXPECT_FALSE(bench.validationButton);
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_TRUE(bench.loadButtonEnabled);
    // An empty grey field until the first load.
    EXPECT_TRUE(bench.bannerVisible);
    EXPECT_TRUE(bench.bannerCaption.isEmpty());
    EXPECT_EQ(bench.bannerText, (Rgb{0, 0, 0}));
    EXPECT_EQ(bench.bannerBackground, (Rgb{192, 192, 192}));
}

TEST_F(ManufacturingMode, BannerStates)
{
    // Each object takes the ones built before it, so this order is required; all of them share the
    // same display, and the operations also share the cancellation and state.ValidationFailed.
    SerialPort port(cancellation);
    WindowState state;
    RegisterDisplay &display = bench.display();
    RegisterContext context(display);
    RegisterOperations operations(display, port, context, state.ValidationFailed);
    ScriptInterpreter interpreter(display, operations, cancellation);
    ConfigReader reader(display);
    ModuleConnection connection(display, port, state);
    ManufacturingTest test(display, state, connection, reader, operations, interpreter,
                           cancellation);

    const struct
    {
        int code;
        QString caption;
        Rgb text, background;
    } cases[] = {
        {1, "READY", {0, 0, 255}, {0, 255, 255}},
        {2, "TEST", {0, 0, 0}, {192, 192, 192}},
        {3, "OK", {0, 192, 0}, {192, 255, 192}},
        {4, "FAIL", {255, 0, 0}, {255, 128, 128}},
        // Any other code only enables the load button.
        {0, "FAIL", {255, 0, 0}, {255, 128, 128}},
        {5, "FAIL", {255, 0, 0}, {255, 128, 128}},
    };
    // Codes 0 and 5 come after the code 4 case, so their expected FAIL caption and colours are the
    // ones that case left behind.
    for (const auto &c : cases) {
        // Clearing the flag first shows that ErrorBlock itself enabled the button for every code.
        bench.loadButtonEnabled = false;
        test.ErrorBlock(ManufacturingTest::BannerState(c.code));
        EXPECT_TRUE(bench.loadButtonEnabled) << c.code;
        EXPECT_EQ(bench.bannerCaption, c.caption) << c.code;
        EXPECT_EQ(bench.bannerText, c.text) << c.code;
        EXPECT_EQ(bench.bannerBackground, c.background) << c.code;
    }
}

TEST_F(ManufacturingMode, ALoadWithoutAModuleFailsAfterTheScanAndScansAgainNextTime)
{
    bench.fileNames = {"/some/where/test.cfg"};
    utility.manufacturingTest();
    // Setting result to "earlier" before each press shows that the failure text replaces the box
    // instead of being appended, and the second press shows that a failed scan does not stop a
    // later one.
    for (int press = 0; press < 2; ++press) {
        bench.result = "earlier";
        utility.loadModule();
        EXPECT_EQ(bench.result, "Failed to connect with the USB port Module.\r\n"
                                "Check for Power and correct cable connection\r\n");
        // The command box is filled with 16 asterisks after the failed scan.
        EXPECT_EQ(bench.command, QString(16, '*'));
        EXPECT_EQ(bench.status, " Com Port Not Connected");
        EXPECT_EQ(bench.bannerCaption, "FAIL");
        EXPECT_TRUE(bench.loadButtonEnabled);
    }
}

} // namespace
