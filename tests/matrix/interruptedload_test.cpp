#include "link/frames.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace Link;

// Ctrl+C during an update's load, against a module paced like the real line: the words
// the port still held must not reach the module after holvar has gone, or the next
// update's first frames land in the late final reset. The next update must work from
// its first frame, and the module must have refused no byte on the way (modsim fails the
// test on any).
namespace {

QByteArray imageText(int words, int first, int step)
{
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(first + i * step) + "\r\n";
    return text;
}

class InterruptedLoad : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void startHolvar(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", records.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(files.path());
        process.start(HOLVAR_PROGRAM, arguments);
        ASSERT_TRUE(process.waitForStarted()) << qPrintable(process.errorString());
    }

    static QString report(QProcess &process)
    {
        return QString("status:%1\nout:\n%2err:\n%3")
            .arg(process.exitCode())
            .arg(QString::fromLatin1(process.readAllStandardOutput()),
                 QString::fromLatin1(process.readAllStandardError()));
    }

    PortMapFixture ports;
    QTemporaryDir files;
    QTemporaryDir records;
};

int loadWordsReceived(const ModsimProcess &modsim)
{
    int words = 0;
    for (const QByteArray &frame : modsim.receivedFrames())
        words += frame.startsWith("*y") ? 1 : 0;
    return words;
}

TEST_F(InterruptedLoad, NextUpdateWorksFromItsFirstFrame)
{
    const QString device = ports.devicePath("COM3");
    ports.map(3, device);
    write("usb_zero.enc", imageText(400, 0, 0));
    write("usb_burn.enc", imageText(5, 0x123456, 3));
    const QString update = write("km220.enc", imageText(20, 0xABC000, 0x111));
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(device, {"--paced"}));
    const QStringList arguments{"update", update, "--images", files.path(), "--port", "COM3"};

    QProcess first;
    startHolvar(first, arguments);
    // Well into the blanking image's load (400 words, 2.3 s on the line).
    QElapsedTimer clock;
    clock.start();
    while (loadWordsReceived(modsim) < 40 && clock.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_GE(loadWordsReceived(modsim), 40) << "the load did not begin";
    ::kill(pid_t(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(20000));
    const QString interrupted = report(first);
    EXPECT_EQ(first.exitCode(), 130) << qPrintable(interrupted);
    // The port held at most a word or two when the run ended: by the time holvar has
    // gone, nothing of the load is left to reach the module after the final reset.
    const QList<QByteArray> frames = modsim.receivedFrames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last(), ResetCommand()) << qPrintable(interrupted);
    EXPECT_LT(loadWordsReceived(modsim), 400) << "the interrupt came after the load";

    QProcess next;
    startHolvar(next, arguments);
    ASSERT_TRUE(next.waitForFinished(120000));
    const QString passed = report(next);
    EXPECT_EQ(next.exitCode(), 0) << qPrintable(passed);
    EXPECT_TRUE(passed.contains("VERIFY PASSED")) << qPrintable(passed);
}

} // namespace
