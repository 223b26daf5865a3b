#include "tests/holvar/holvarprocess.h"

#include "link/frames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace Link;

// Updates: one module, a mismatch, three at once, and Ctrl+C. Each update spends about
// fifteen seconds in the sequence's fixed waits, so every test checks all it can of it.

namespace {

class HolvarUpdate : public HolvarTest
{
protected:
    HolvarUpdate()
    {
        QDir(folder.path()).mkpath("images");
        writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
        writeFile("images/usb_burn.enc", "10,20,30\r\n");
        writeFile("k220.enc", "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n");
    }

    // The first frame of the update itself on that link (the probe left out).
    double firstFrameTime(int link) const
    {
        for (const auto &entry : modsim.readLog(link))
            if (entry.dir == ModsimProcess::LogEntry::Frame && entry.frame != ProbeCommand())
                return entry.time;
        return -1;
    }
};

const QStringList RunOfAPassedUpdate = {
    "Opening the USB port..",
    "Setting the Boot Mode for download...",
    "Reseting the Module..",
    "Loading Blanking file to module...",
    "",
    "EEPROM Zeroed ",
    "Reseting the Module..",
    "Loading Control file to module...",
    "Loading Update file to module...",
    "Verifying EEPROM ",
    "",
    "VERIFY PASSED",
    "Resetting Boot Mode for normal operation...",
    "Reseting the Module..",
};

TEST_F(HolvarUpdate, OneModulePassesWithTheWindowsLogOnAPipe)
{
    startModules({{3, {}}});
    const HolvarResult result = holvar({"update", "k220.enc", "--images", "images"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.outLines(), RunOfAPassedUpdate);
    EXPECT_FALSE(result.out.contains('\r'));
    EXPECT_FALSE(result.out.contains('\x1b'));
    EXPECT_EQ(modsim.receivedFrames().last(), ResetCommand());
}

TEST_F(HolvarUpdate, MismatchFailsWithTheAddressInTheRecord)
{
    startModules({{2, {"--corrupt-word", "3"}}});
    const HolvarResult result =
        holvar({"update", "k220.enc", "--images", "images", "--port", "COM2", "--json"});
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    const QJsonArray modules = result.json()["modules"].toArray();
    ASSERT_EQ(modules.size(), 1);
    const QJsonObject module = modules[0].toObject();
    EXPECT_EQ(module["port"].toString(), "COM2");
    EXPECT_EQ(module["verdict"].toString(), "failed");
    // Four blanking words, three control words, seven update words; three verified.
    EXPECT_EQ(module["wordsLoaded"].toInt(), 14);
    EXPECT_EQ(module["wordsVerified"].toInt(), 3);
    const QJsonArray log = module["log"].toArray();
    EXPECT_TRUE(log.contains(QJsonValue("Address 0003 = FFFFFF   expected FFFFFF")) ||
                log.contains(QJsonValue("Address 0003 = 000000   expected FFFFFF")))
        << QJsonDocument(log).toJson().toStdString();
    EXPECT_TRUE(log.contains(QJsonValue("VERIFY FAILED")));
    EXPECT_GT(module["seconds"].toDouble(), 5.0);
    // The session's phases as its typed result gives them, the verify's failing word named.
    QStringList phaseNames;
    for (const QJsonValue &phase : module["phases"].toArray())
        phaseNames << phase["name"].toString();
    EXPECT_EQ(phaseNames, QStringList({"blanking", "control", "update", "verify"}));
    const QJsonObject verify = module["phases"].toArray().last().toObject();
    EXPECT_EQ(verify["outcome"].toString(), "fail");
    EXPECT_EQ(verify["words"].toInt(), 4);
    EXPECT_EQ(verify["firstFailingAddress"].toString(), "0003");
    EXPECT_TRUE(module["finalResetSent"].toBool());
}

TEST_F(HolvarUpdate, ThreeModulesAtOnceOneFailing)
{
    startModules({{1, {"--paced"}}, {2, {"--paced", "--no-go"}}, {3, {"--paced"}}});
    QElapsedTimer clock;
    clock.start();
    const HolvarResult result = holvar({"update", "k220.enc", "--images", "images", "--port",
                                        "COM1", "--port", "COM2", "--port", "COM3", "--json"});
    const double wall = clock.nsecsElapsed() / 1e9;
    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    const QJsonArray modules = result.json()["modules"].toArray();
    ASSERT_EQ(modules.size(), 3);
    QStringList verdicts;
    double longest = 0;
    for (const QJsonValue &module : modules) {
        verdicts << module["port"].toString() + ' ' + module["verdict"].toString();
        longest = qMax(longest, module["seconds"].toDouble());
    }
    EXPECT_EQ(verdicts, QStringList({"COM1 passed", "COM2 failed", "COM3 passed"}));
    // They ran side by side: the updates began together and the whole took about as long
    // as the longest of them.
    EXPECT_LT(qAbs(firstFrameTime(0) - firstFrameTime(2)), 0.5);
    EXPECT_LT(qAbs(firstFrameTime(0) - firstFrameTime(1)), 0.5);
    EXPECT_LT(wall, longest + 5.0);
    EXPECT_EQ(modsim.receivedFrames(0).last(), ResetCommand());
    EXPECT_EQ(modsim.receivedFrames(2).last(), ResetCommand());
}

// Ctrl+C, SIGTERM, a closed terminal or SSH session (SIGHUP) and a SIGPIPE sent by another
// process all end an update the same way: the module gets the sequence's final reset.
TEST_F(HolvarUpdate, SignalsEndTheRunWithTheFinalReset)
{
    // A module for each: the next update on a module just reset would start into its reset.
    startModules({{1, {"--paced"}}, {2, {"--paced"}}, {3, {"--paced"}}, {4, {"--paced"}}});
    const int endings[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    for (int link = 0; link < 4; ++link) {
        const int signal = endings[link];
        SCOPED_TRACE(::strsignal(signal));
        // SIGHUP's run answers in JSON, which says whether the final reset went out.
        const bool json = signal == SIGHUP;
        QProcess process;
        QStringList arguments{"update", "k220.enc", "--images",
                              "images", "--port",   QStringLiteral("COM%1").arg(link + 1)};
        if (json)
            arguments << "--json";
        startHolvar(process, arguments);
        // Wait until the boot loader is in download mode and blanking, then interrupt.
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        const auto blanking = [&] {
            return json ? modsim.receivedFrames(link).size() > 4 : out.contains("Loading Blanking");
        };
        while (!blanking() && clock.elapsed() < 20000) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        ASSERT_TRUE(blanking()) << out.toStdString();
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        out += process.readAllStandardOutput();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130);
        EXPECT_TRUE(
            process.readAllStandardError().endsWith("holvar: interrupted before the verdict\n"));
        if (json) {
            const QJsonObject module =
                QJsonDocument::fromJson(out)["modules"].toArray().first().toObject();
            EXPECT_TRUE(module["finalResetSent"].toBool()) << out.toStdString();
            EXPECT_EQ(module["log"].toArray().last().toString(), "Reseting the Module..");
        } else {
            EXPECT_TRUE(out.endsWith("Reseting the Module..\n")) << out.toStdString();
            EXPECT_FALSE(out.contains("VERIFY"));
        }
        // The module got the sequence's final reset after all.
        EXPECT_EQ(modsim.receivedFrames(link).last(), ResetCommand());
    }
}

// `holvar update ... | head -1`: the reader of standard output goes away after the first
// line. The update goes on to its verdict; a module is never left half flashed for it.
TEST_F(HolvarUpdate, AClosedStandardOutputNeverEndsTheRun)
{
    startModules({{3, {"--paced"}}});
    // Standard output on a pipe of the test's own, whose reading end it closes.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int writeEnd = pipeEnds[1];
    childModifier = [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); };
    QProcess process;
    startHolvar(process, {"update", "k220.enc", "--images", "images", "--port", "COM3"});
    childModifier = nullptr;
    ::close(writeEnd);
    char first[64];
    ASSERT_GT(::read(pipeEnds[0], first, sizeof first), 0);
    ::close(pipeEnds[0]);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The whole update went out, the final reset last.
    EXPECT_EQ(modsim.receivedFrames().last(), ResetCommand());
}

TEST_F(HolvarUpdate, EmptyBlankingOrControlImageIsRefusedBeforeThePortOpens)
{
    startModules({{3, {}}});
    for (const char *image : {"images/usb_zero.enc", "images/usb_burn.enc"}) {
        const QByteArray kept = readFile(image);
        writeFile(image, "\r\n  \r\n");
        const HolvarResult result =
            holvar({"update", "k220.enc", "--images", "images", "--port", "COM3"});
        EXPECT_EQ(result.status, 3) << image;
        EXPECT_TRUE(result.err.contains("holvar: Cannot use the ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("it holds no item")) << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("VERIFY")) << result.out.toStdString();
        writeFile(image, kept);
    }
    EXPECT_TRUE(modsim.receivedFrames().isEmpty());
}

} // namespace
