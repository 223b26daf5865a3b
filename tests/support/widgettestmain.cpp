#include <QApplication>
#include <gtest/gtest.h>

// The windows are real widgets: their tests run inside an application object on Qt's
// offscreen platform, so they need no display.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
