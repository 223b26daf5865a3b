#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The windows are real widgets: their tests run inside an application object on Qt's
// offscreen platform, so they need no display.
int main(int argc, char **argv)
{
    // Runs keep station records: the tests' records and record settings go to a folder of
    // their own, never to the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
