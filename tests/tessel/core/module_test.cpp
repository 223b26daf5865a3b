#include "tests/tessel/core/modulefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <unistd.h>

using namespace Link;
using namespace Tessel;

// Start-up, the register operations and the buttons against the simulated module.

namespace {

using Module = ModuleTest;

TEST_F(Module, StartUpWithoutAModuleSaysSoInTheCommandBox)
{
    utility.load();
    EXPECT_EQ(bench.command, "Failed to connect with the USB port to the K Module.\r\n"
                             "Check for Power and correct cable connection\r\n");
    EXPECT_EQ(bench.status, " Com Port Not Connected");
    EXPECT_EQ(utility.ComPort(), 0);
    EXPECT_FALSE(utility.port().PortOpen());
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_EQ(bench.controller, "B2");
    EXPECT_EQ(bench.specialFunction, "00");
}

TEST_F(Module, StartUpScanLossAndRecovery)
{
    ASSERT_TRUE(connectModule());
    EXPECT_EQ(utility.ComPort(), 3);
    EXPECT_EQ(bench.status, "USB port found on COM3");
    EXPECT_TRUE(bench.command.isEmpty());
    bool workSettings = false;
    for (const auto &entry : modsim.readLog())
        workSettings |=
            entry.dir == ModsimProcess::LogEntry::Line && entry.settings == "9600,n,8,2";
    EXPECT_TRUE(workSettings);

    // S&can Port while connected: the script goes, the module is found and opened again.
    bench.command = "R 01FF\r\n";
    bench.result = "log\r\n";
    utility.scanPort();
    EXPECT_TRUE(bench.command.isEmpty());
    EXPECT_TRUE(bench.commandLeftAligned);
    EXPECT_EQ(bench.status, "USB port found on COM3");
    EXPECT_EQ(bench.result, "log\r\n");
    EXPECT_TRUE(utility.port().PortOpen());
    EXPECT_EQ(utility.port().InputMode(), SerialPort::comInputModeBinary);

    // The module vanishes: the port closes, the status says so, operations report it.
    modsim.stop();
    waitUntil(2.0, cancellation, [&] { return !utility.port().PortOpen(); });
    EXPECT_FALSE(utility.port().PortOpen());
    EXPECT_EQ(bench.status, " Connection to COM3 lost");
    run("R 1\r\n");
    EXPECT_EQ(bench.result, " Com Port is not Opent \r\n");

    bench.command = "W 1,2\r\n";
    utility.scanPort();
    EXPECT_EQ(bench.result, "Failed to connect with the USB port Module.\r\n"
                            "Check for Power and correct cable connection\r\n");
    EXPECT_EQ(bench.command, QString(16, '*'));
    EXPECT_EQ(bench.status, " Com Port Not Connected");
    EXPECT_EQ(utility.ComPort(), 0);

    // Back again: S&can Port recovers.
    ModsimProcess again;
    ASSERT_TRUE(startModule(again));
    utility.scanPort();
    EXPECT_EQ(bench.status, "USB port found on COM3");
    run("R 1\r\n");
    EXPECT_EQ(bench.result, "Read      B2:000001 B20001\r\n");
}

TEST_F(Module, RegisterLinesSendTheirFramesAndLogTheirLines)
{
    ASSERT_TRUE(connectModule());
    run("C B4\r\nS 00\r\nR 01FF\r\nW 01FF, 00A5C3\r\nr 01ff\r\nV 01FF, 00A5C3\r\n"
        "v 01FF, 000000\r\nS 02\r\nw 01FF, 12ab34\r\nR 1");
    EXPECT_EQ(bench.result, "Controller Changed to B4\r\n"
                            "Special Function Changed to 00\r\n"
                            "Read      B4:0001FF B401FF\r\n"
                            "Write     B4:0001FF 00A5C3\r\n"
                            "Read      B4:0001FF 00A5C3\r\n"
                            "Validate B4:0001FF,00A5C3  00A5C3\r\n"
                            "Validate B4:0001FF,000000  00A5C3 ***\r\n"
                            "Special Function Changed to 02\r\n"
                            "Write     B4:0201FF 12AB34\r\n"
                            "Read      B4:020001 B42001\r\n");
    EXPECT_TRUE(bench.messages.isEmpty());
    EXPECT_TRUE(utility.ValidationFailed());
    EXPECT_TRUE(bench.validationButton);

    const QByteArray read01FF = bytes({0x2A, 0x52, 0xB4, 0x00, 0x01, 0xFF, 0x00});
    EXPECT_EQ(frames(8), (QList<QByteArray>{
                             "*?",
                             read01FF,
                             bytes({0x2A, 0x57, 0xB4, 0x00, 0x01, 0xFF, 0x00, 0xA5, 0xC3}),
                             read01FF,
                             read01FF,
                             read01FF,
                             bytes({0x2A, 0x57, 0xB4, 0x02, 0x01, 0xFF, 0x12, 0xAB, 0x34}),
                             bytes({0x2A, 0x52, 0xB4, 0x02, 0x00, 0x01, 0x00}),
                         }));
}

TEST_F(Module, AWriteWhoseFrameNeverLeftIsNotLoggedAsWritten)
{
    // The module hangs up after answering the read; the window has processed no event
    // since, so the port still counts as open when the W line sends its frame.
    ASSERT_TRUE(connectModule({"--hangup-after", "2"}));
    run("R 1\r\n");
    EXPECT_EQ(bench.result, "Read      B2:000001 B20001\r\n");
    for (int tries = 0; tries < 200 && QFile::exists(ports.devicePath("COM3")); ++tries)
        ::usleep(10 * 1000); // no event processed meanwhile
    run("W 1, 2\r\nW 3, 4\r\n");
    EXPECT_EQ(bench.result, " Write Not Sent to Module \r\n Com Port is not Opent \r\n");
    EXPECT_FALSE(utility.port().PortOpen());
}

// Any characters typed or pasted into the command box: every line reports itself, the
// module receives only whole frames (one write frame for every logged write), and the
// next line works as usual.
TEST_F(Module, AnyCharactersInAScriptSendOnlyWholeFrames)
{
    ASSERT_TRUE(connectModule());
    quint32 seed = 7;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % below;
    };
    const QString letters = "CcSsRrVvWw$* X\t0";
    const QString operands = "0123456789abcdefABCDEF, ";
    const QStringList ends = {"\r\n", "\n", "\r", ""};
    QString script = "C B4\r\nS 00\r\n";
    for (int line = 0; line < 300; ++line) {
        script += line % 25 == 0 ? QString("C B4") : QString(letters[next(letters.size())]);
        for (quint32 i = 0, length = next(24); i < length; ++i) {
            QChar c = next(2) ? operands[next(operands.size())] : QChar(char16_t(next(0x10000)));
            script += c == u'\n' ? QChar(u'\r') : c;
        }
        script += ends[next(ends.size())];
    }
    run(script + "\r\nC B4\r\nS 00\r\nR 1\r\n");
    EXPECT_TRUE(bench.result.section("\r\n", -3, -2)
                    .startsWith("Special Function Changed to 00\r\nRead      B4:000001 "));

    qsizetype frameBytes = 0;
    int writeFrames = 0;
    for (const QByteArray &frame : frames()) {
        frameBytes += frame.size();
        const bool probe = frame == "*?";
        const bool read = frame.size() == 7 && frame.startsWith("*R") && frame.endsWith('\0');
        const bool write = frame.size() == 9 && frame.startsWith("*W");
        EXPECT_TRUE(probe || read || write) << frame.toHex().toStdString();
        writeFrames += write;
    }
    EXPECT_EQ(frameBytes, modsim.bytes(ModsimProcess::LogEntry::Rx).size());
    EXPECT_EQ(writeFrames, bench.result.count("Write     "));
}

TEST_F(Module, RepliesTooLongOrMissing)
{
    ASSERT_TRUE(connectModule({"--extra-bytes", "2", "--no-reply-at", "0010"}));
    QElapsedTimer clock;
    clock.start();
    run("R 01FF\r\nR 10\r\nV 0010, 0\r\nR 01FF\r\n");
    // The two silent reads each wait out their 0.6 s window.
    EXPECT_GE(clock.elapsed(), 1200);
    EXPECT_EQ(bench.result, "Read      B2:0001FF B201FF\r\n"
                            " No Reply from Module \r\n"
                            " No Reply from Module \r\n"
                            "Read      B2:0001FF B201FF\r\n");
    // A validation the module never answered has failed.
    EXPECT_TRUE(utility.ValidationFailed());
    EXPECT_TRUE(bench.validationButton);
}

TEST_F(Module, ResetAndSaveTakeTheBarAndSaveSendsOnlyAByte)
{
    ASSERT_TRUE(connectModule());
    utility.setControllerText("b2"); // typed in lower case; the save reads it unchecked
    run("* a\r\n#\r\n* b\r\n~\r\n* c\r\n");
    EXPECT_EQ(bench.result, "* a\r\n\rResetting Module\r\n* b\r\n\r"
                            "Saving Register to EEprom\r\n* c\r\n\r");
    QList<int> expected = {0, 1, 2, 0};
    for (int step = 1; step <= 40; ++step)
        expected.append(step);
    expected += {0, 1, 2, 0}; // the reset restarts the count: "* b", then "~"
    for (int step = 1; step <= 40; ++step)
        expected.append(step);
    expected.append(41); // the hidden bar goes on from the save's 40
    EXPECT_EQ(bench.progressHistory, expected);
    EXPECT_EQ(bench.progressMax, 80);
    EXPECT_FALSE(bench.progressShown);
    EXPECT_EQ(frames(3).mid(1),
              (QList<QByteArray>{"*#", bytes({0x2A, 0x57, 0xB2, 0x80, 0, 0, 0, 0, 0})}));

    // SAVE answered No or Cancel sends nothing; a controller box that is not one byte is
    // refused before anything is sent.
    bench.result.clear();
    bench.answers = {Questions::Answer::No, Questions::Answer::Cancel, Questions::Answer::Yes,
                     Questions::Answer::Yes};
    utility.saveSettings();
    utility.saveSettings();
    for (const QString controller : {"1B4", ""}) {
        utility.setControllerText(controller);
        utility.saveSettings();
    }
    EXPECT_EQ(bench.result, "Saving Register to EEprom\r\nSaving Register to EEprom\r\n");
    EXPECT_EQ(bench.messages, QStringList(2, " Invalid Controller Address, Settings Not Saved "));
    WaitSeconds(0.2, cancellation);
    EXPECT_EQ(modsim.receivedFrames().size(), 3);
}

TEST_F(Module, OneOperationAtATimeAndClosingEndsTheRunAtOnce)
{
    ASSERT_TRUE(connectModule());
    QString script;
    for (int line = 0; line < 100; ++line)
        script += "W 0001, 000001\r\n";
    bool busyDuringRun = false;
    QTimer::singleShot(150, [&] {
        busyDuringRun = utility.busy() && bench.busy;
        utility.execute(bench.command); // ignored: the run is waiting on the module
        utility.clearCommand();
        utility.scanPort();
    });
    QTimer::singleShot(400, [&] {
        bench.windowGone = true;
        cancellation.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    run(script);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_EQ(bench.callsAfterGone, 0);
    EXPECT_EQ(bench.command, script);
    EXPECT_FALSE(utility.port().PortOpen());
    // No frame after the close, and the scan that was asked for never ran.
    const int taken = frames().size();
    EXPECT_LT(taken, 20);
    EXPECT_FALSE(frames().mid(1).contains("*?"));
    WaitSeconds(0.2, cancellation);
    EXPECT_EQ(modsim.receivedFrames().size(), taken);
    utility.execute(bench.command);
    EXPECT_EQ(bench.callsAfterGone, 0);
}

} // namespace
