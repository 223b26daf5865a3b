// The modsim program over real pseudo-terminals, opened the way a serial port is.

#include "modsim/linkoptions.h"
#include "tests/modsim/testdevice.h"
#include "tests/support/modsimprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

// The answer expected to the probe from a link started without --ident.
const QByteArray kIdent = "HLV K220 Module\r\n";
// The length 7 is given explicitly because the frame holds zero bytes, which would end a C string
// early.
const QByteArray kRead01FF("*R\xB4\x00\x01\xFF\x00", 7);

// Each test gets a fresh temporary folder for its link paths and one ModsimProcess that runs the
// program and reads its logs.
class ModsimProgram : public ::testing::Test
{
protected:
    QString path(const char *name) const { return QDir(m_folder.path()).filePath(name); }
    // Keeps one link's parsed log entries of a single direction. The link is the index in the
    // order the links were passed to start, 0 for a single link.
    QList<ModsimProcess::LogEntry> entries(ModsimProcess::LogEntry::Direction direction,
                                           int link = 0) const
    {
        QList<ModsimProcess::LogEntry> found;
        for (const auto &entry : m_modsim.readLog(link)) {
            if (entry.dir == direction)
                found.append(entry);
        }
        return found;
    }

    QTemporaryDir m_folder;
    ModsimProcess m_modsim;
};

// CPU seconds a process has used, from /proc.
double cpuSeconds(qint64 pid)
{
    // Returns -1 when the process's stat file cannot be opened.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name in parentheses may contain spaces, so the split starts after the last ')'.
    // Element 0 is then empty and element k is field k+2, which puts utime and stime at indexes 12
    // and 13, both in clock ticks.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    // After the command: state is field 3; utime and stime are fields 14 and 15.
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) / sysconf(_SC_CLK_TCK);
}

} // namespace

// The first open uses one stop bit and the rest use two. So the logged line settings must include
// 9600,n,8,1 and end with 9600,n,8,2.
TEST_F(ModsimProgram, AnswersTheProbeAcrossManyOpensAndLogsIt)
{
    ASSERT_TRUE(m_modsim.start(path("COM3")));
    // modsim serves the pseudo-terminal through a symbolic link at the path it was given.
    EXPECT_TRUE(QFileInfo(path("COM3")).isSymLink());

    constexpr int opens = 20;
    for (int i = 0; i < opens; ++i) {
        Device device(path("COM3"), i == 0 ? 1 : 2);
        ASSERT_TRUE(device.isOpen()) << "open " << i;
        ASSERT_TRUE(device.write("*?"));
        EXPECT_EQ(device.read(kIdent.size()), kIdent) << "open " << i;
        device.close();
        // modsim looks for a holder every few milliseconds; an instant reopen would
        // go unnoticed in the log (though served all the same).
        QThread::msleep(20);
    }

    // One open and one close per round are logged only because each close is followed by the 20 ms
    // pause.
    EXPECT_EQ(entries(ModsimProcess::LogEntry::Open).size(), opens);
    EXPECT_EQ(entries(ModsimProcess::LogEntry::Close).size(), opens);
    EXPECT_EQ(m_modsim.receivedFrames(), QList<QByteArray>(opens, "*?"));
    EXPECT_EQ(m_modsim.bytes(ModsimProcess::LogEntry::Tx), kIdent.repeated(opens));
    QStringList settings;
    for (const auto &entry : entries(ModsimProcess::LogEntry::Line))
        settings.append(entry.settings);
    EXPECT_TRUE(settings.contains("9600,n,8,1")) << settings.join(' ').toStdString();
    EXPECT_EQ(settings.last(), "9600,n,8,2");

    // Nobody holds the device now: modsim must idle, not spin on the hang-up.
    const double before = cpuSeconds(m_modsim.processId());
    QThread::msleep(500);
    EXPECT_LT(cpuSeconds(m_modsim.processId()) - before, 0.1);

    m_modsim.stop();
    EXPECT_FALSE(QFileInfo::exists(path("COM3"))) << "SIGTERM removes the link";
}

// The fastest of five rounds is kept, so that one slow scheduling delay does not decide the upper
// bound.
TEST_F(ModsimProgram, PacedExchangeTakesTenCharacterTimes)
{
    ASSERT_TRUE(m_modsim.start(path("COM1"), {"--paced"}));
    Device device(path("COM1"));
    ASSERT_TRUE(device.isOpen());
    double fastest = 1;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(device.write(kRead01FF));
        ASSERT_EQ(device.read(3), QByteArray("\xB4\x01\xFF", 3));
        fastest = std::min(fastest, clock.nsecsElapsed() / 1e9);
    }
    // 7 bytes out and 3 back at 11 bits a byte, 9600 baud: 11.46 ms; a little more for
    // the wake-ups, never less.
    const double line = 10 * Modsim::kCharacterSeconds;
    // The line time is allowed 0.2 ms of slack below for timer rounding, and up to 4 ms above for
    // wake-ups.
    EXPECT_GE(fastest, line - 0.0002);
    EXPECT_LT(fastest, line + 0.004);

    const auto received = entries(ModsimProcess::LogEntry::Rx);
    // Five rounds of 7 bytes give 35 received bytes. Within the first frame, each byte must arrive
    // one character time after the one before.
    ASSERT_EQ(received.size(), 35);
    for (int i = 1; i < 7; ++i)
        EXPECT_NEAR(received[i].time - received[i - 1].time, Modsim::kCharacterSeconds, 1e-5);
}

// The links are indexed in the order given, COM2 0, COM3 1 and COM4 2, which is why the hang-up is
// looked for at link 1.
TEST_F(ModsimProgram, EachLinkIsItsOwnModuleAndOneCanHangUp)
{
    ASSERT_TRUE(m_modsim.start({{path("COM2"), {"--ident", "xxH"}},
                                {path("COM3"), {"--hangup-after", "2"}},
                                {path("COM4"), {"--silent"}}}));
    {
        Device com2(path("COM2"));
        ASSERT_TRUE(com2.write("*?"));
        EXPECT_EQ(com2.read(3), "xxH");
    }
    {
        Device com4(path("COM4"));
        ASSERT_TRUE(com4.write("*?"));
        EXPECT_EQ(com4.read(1, 200), "");
    }
    Device com3(path("COM3"));
    ASSERT_TRUE(com3.write("*?"));
    EXPECT_EQ(com3.read(kIdent.size()), kIdent);
    ASSERT_TRUE(com3.write(kRead01FF));
    EXPECT_EQ(com3.read(3), QByteArray("\xB4\x01\xFF", 3)) << "the last frame is still answered";
    // The extra read lets the hang-up reach this side before hungUp() is asked.
    com3.read(1);
    EXPECT_TRUE(com3.hungUp()) << "the device vanishes after the second frame";
    EXPECT_FALSE(QFileInfo::exists(path("COM3")));
    EXPECT_EQ(entries(ModsimProcess::LogEntry::Hangup, 1).size(), 1);

    Device again(path("COM2"));
    ASSERT_TRUE(again.write("*?"));
    EXPECT_EQ(again.read(3), "xxH") << "the other links keep serving";
}

// The cases expect exit code 2 for a bad option, 1 for a link path that cannot be made, and 0 for
// a good start ended by terminate(). The file at "taken" must survive its case.
TEST_F(ModsimProgram, RefusesBadStartsWithAMessage)
{
    QFile occupied(path("taken"));
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char *message;
    } cases[] = {
        {{"--link", path("COM1"), "--mute-after", "x"}, 2, "--mute-after"},
        {{"--link", path("taken")}, 1, "not a symbolic link"},
        {{"--link", path("no/such/folder/COM1")}, 1, "cannot create the link"},
        {{"--link", path("COM1"), "--eeprom", path("taken")}, 0, nullptr},
    };
    for (const Case &c : cases) {
        QProcess modsim;
        modsim.start(MODSIM_PROGRAM, c.arguments);
        // A null message marks the case that is expected to start serving.
        if (!c.message) {
            // A usable line starts serving; an empty EEPROM file is an empty EEPROM.
            ASSERT_TRUE(modsim.waitForReadyRead(5000));
            EXPECT_TRUE(modsim.readAllStandardOutput().startsWith("modsim ready:"));
            modsim.terminate();
        }
        ASSERT_TRUE(modsim.waitForFinished(5000));
        EXPECT_EQ(modsim.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        if (c.message) {
            EXPECT_TRUE(modsim.readAllStandardError().contains(c.message))
                << c.arguments.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(path("taken")).isFile()) << "a file in the way is left alone";
    EXPECT_FALSE(QFileInfo::exists(path("COM1")));
}

// A work frame sent with one stop bit is not answered, and a stray byte before a frame is
// reported. stop() turns logged errors into a single gtest failure, which is captured here so the
// test can check it instead of failing.
TEST_F(ModsimProgram, LogsWhatAModuleRefusesAndTheTestSupportFailsOnIt)
{
    ASSERT_TRUE(m_modsim.start(path("COM3")));
    {
        Device oneStopBit(path("COM3"), 1);
        ASSERT_TRUE(oneStopBit.write(kRead01FF));
        EXPECT_EQ(oneStopBit.read(3, 300), "") << "a work frame with one stop bit is not taken";
    }
    QThread::msleep(20);
    {
        Device device(path("COM3"));
        // The leading x is logged as a byte outside a frame and skipped, and the frame after it is
        // still answered.
        ASSERT_TRUE(device.write("x" + kRead01FF));
        EXPECT_EQ(device.read(3), QByteArray("\xB4\x01\xFF", 3));
    }

    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        m_modsim.stop();
    }
    // Both logged problems arrive together in one failure message.
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("frame 2A52B40001FF00 came with 1 stop bit"), std::string::npos)
        << message;
    EXPECT_NE(message.find("byte 78 outside a frame"), std::string::npos) << message;

    // A test that provokes errors on purpose says so and checks them itself.
    ASSERT_TRUE(m_modsim.start(path("COM3")));
    // expectErrors() comes before the faulty write so that the later stop does not fail the test.
    // errors() is polled for up to 2 s because the error reaches the log some time after the byte
    // is sent.
    m_modsim.expectErrors();
    Device device(path("COM3"));
    ASSERT_TRUE(device.write("x"));
    QElapsedTimer clock;
    clock.start();
    while (m_modsim.errors().isEmpty() && clock.elapsed() < 2000)
        QThread::msleep(10);
    EXPECT_EQ(m_modsim.errors(), QStringList{"byte 78 outside a frame"});
}
