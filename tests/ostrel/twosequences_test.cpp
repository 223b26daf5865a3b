#include "link/cancellation.h"
#include "ostrel/core/mainsub.h"
#include "tests/ostrel/quietconsole.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Link;
using namespace Ostrel;

namespace {

// One update of one module, as the command-line program runs it for each module of a rack:
// a thread of its own whose waits run its own event loop, its own code module, port and
// run. What the sequence leaves is read once the thread has finished.
class UpdateThread : public QThread
{
public:
    UpdateThread(int com, const QString &folder) : m_com(com), m_folder(folder) {}

    Cancellation cancellation;
    QString log;
    bool portLeftOpen = true;
    qint64 endedAtMs = -1; // on the clock the test hands in
    const QElapsedTimer *clock = nullptr;

protected:
    void run() override
    {
        QuietConsole console;
        console.chosenImage = QDir(m_folder).filePath("k220.enc");
        MainSub mainSub(console, cancellation);
        mainSub.state().UsbPort = qint16(m_com);
        mainSub.state().ZeroImagePath = QDir(m_folder).filePath("usb_zero.enc");
        mainSub.state().BurnImagePath = QDir(m_folder).filePath("usb_burn.enc");
        mainSub.updateSequence().UpdateModule(console);
        endedAtMs = clock->elapsed();
        log = console.messageText();
        portLeftOpen = mainSub.port().PortOpen();
    }

private:
    const int m_com;
    const QString m_folder;
};

void writeImage(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Two modules updated at once; the first one's run is ended (from the test's thread, as a
// Ctrl+C handler would) while it waits after its reset. It stops within a moment and sends
// nothing more; the second goes on undisturbed to VERIFY PASSED.
TEST(TwoSequences, EndingOneLeavesTheOtherRunningToCompletion)
{
    PortMapFixture ports;
    QTemporaryDir images;
    writeImage(images, "usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
    writeImage(images, "usb_burn.enc", "10,20,30\r\n");
    writeImage(images, "k220.enc", "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n");
    ModsimProcess modsim;
    ASSERT_TRUE(
        modsim.start({{ports.devicePath("module1"), {}}, {ports.devicePath("module2"), {}}}));
    ports.map(1, ports.devicePath("module1"));
    ports.map(2, ports.devicePath("module2"));

    QElapsedTimer clock;
    clock.start();
    UpdateThread ended(1, images.path());
    UpdateThread kept(2, images.path());
    ended.clock = kept.clock = &clock;
    ended.start();
    kept.start();

    // Open (1 s), boot mode (0.1 s), reset and its two seconds: 2.5 s is inside the reset.
    QThread::msleep(2500);
    ended.cancellation.cancel();
    const qint64 cancelledAtMs = clock.elapsed();
    ASSERT_TRUE(ended.wait(5000));
    QThread::msleep(300); // for the simulator to log what reached it before the end
    const int framesAtTheEnd = int(modsim.receivedFrames(0).size());

    ASSERT_TRUE(kept.wait(60000));
    EXPECT_LT(ended.endedAtMs - cancelledAtMs, 200) << "the run did not end at once";
    EXPECT_FALSE(ended.portLeftOpen);
    EXPECT_FALSE(ended.log.contains("VERIFY"));
    EXPECT_EQ(modsim.receivedFrames(0).size(), framesAtTheEnd) << "a frame after the end";
    EXPECT_FALSE(kept.cancellation.isCancelled());
    EXPECT_GT(kept.endedAtMs, ended.endedAtMs + 5000);
    EXPECT_TRUE(kept.log.endsWith("\r\nVERIFY PASSED\r\n"
                                  "Resetting Boot Mode for normal operation...\r\n"
                                  "Reseting the Module..\r\n"))
        << kept.log.toStdString();
    EXPECT_FALSE(kept.portLeftOpen);
}
