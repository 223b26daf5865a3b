// The server as a library, run in the test's own thread.

#include "modsim/ptyserver.h"
#include "tests/modsim/testdevice.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/ioctl.h>
#include <thread>

TEST(PtyServer, ServesFromAThreadUntilAskedToStop)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("COM5");
    {
        Modsim::PtyServer server;
        Modsim::LinkOptions options;
        options.path = path.toStdString();
        options.module.identification = "LVxx";
        std::string error;
        ASSERT_TRUE(server.addLink(options, error)) << error;

        std::thread serving([&] { server.run(); });
        {
            Device device(path);
            ASSERT_TRUE(device.write("*?"));
            EXPECT_EQ(device.read(4), "LVxx");
        }
        server.requestStop();
        serving.join();
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the links live as long as the server";
    }
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

// What a tool leaves on the device (exclusive use, its line settings) is gone once its
// last descriptor is closed, as on a real device, so that the next program can open it:
// also after a tool that was killed before it could undo them.
TEST(PtyServer, AClosedDeviceForgetsWhatItsLastHolderLeftOnIt)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("COM5");
    const QByteArray name = QFile::encodeName(path);
    Modsim::PtyServer server;
    Modsim::LinkOptions options;
    options.path = path.toStdString();
    options.module.identification = "LVxx";
    std::string error;
    ASSERT_TRUE(server.addLink(options, error)) << error;
    std::thread serving([&] { server.run(); });

    {
        Device device(path); // 2 stop bits, as the tools set it
        ASSERT_TRUE(device.isOpen());
        const int held = ::open(name.constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(ioctl(held, TIOCEXCL), 0);
        ASSERT_TRUE(device.write("*?"));
        EXPECT_EQ(device.read(4), "LVxx");
        ::close(held);
    }

    // Each look is itself an open and a close; modsim notices the close within moments.
    int exclusive = 1;
    bool twoStopBits = true;
    QElapsedTimer clock;
    clock.start();
    while ((exclusive || twoStopBits) && clock.elapsed() < 3000) {
        const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        termios settings;
        tcgetattr(fd, &settings);
        twoStopBits = settings.c_cflag & CSTOPB;
        ::close(fd);
        if (exclusive || twoStopBits)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(exclusive, 0) << "the device is still in exclusive use";
    EXPECT_FALSE(twoStopBits) << "the device kept the last holder's line settings";
    {
        Device device(path);
        ASSERT_TRUE(device.write("*?"));
        EXPECT_EQ(device.read(4), "LVxx") << "the renewed device answers as the module";
    }
    server.requestStop();
    serving.join();
}
