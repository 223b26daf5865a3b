// The server as a library, run in the test's own thread.

#include "ptyserver.h"
#include "testdevice.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

TEST(PtyServer, ServesFromAThreadUntilAskedToStop)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("COM5");
    {
        modsim::PtyServer server;
        modsim::LinkOptions options;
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
