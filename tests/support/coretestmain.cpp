#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The tools wait by processing events, so their logic's tests run inside an
// application object.
int main(int argc, char **argv)
{
    // Runs keep station records: the tests' records and record settings go to a folder of
    // their own, never to the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
