#include "tessel/core/registerutility.h"
#include "tests/support/modsimprocess.h"
#include "tests/tessel/gui/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

using namespace Tessel;

namespace {

// The window placement keys as the settings store holds them, in the order written.
QStringList placement()
{
    QSettings store("Holvar", "Tessel");
    store.beginGroup("Settings");
    QStringList values;
    for (const char *key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) {
        if (store.contains(key))
            values << QString("%1=%2").arg(key, store.value(key).toString());
    }
    return values;
}

QStringList inTwips(const QRect &outer)
{
    return {QString("MainLeft=%1").arg(outer.left() * 15),
            QString("MainTop=%1").arg(outer.top() * 15),
            QString("MainWidth=%1").arg(outer.width() * 15),
            QString("MainHeight=%1").arg(outer.height() * 15)};
}

} // namespace

TEST_F(WindowTest, ExitWritesThePlacementInTwips)
{
    window.show();
    window.move(150, 90);
    const QRect outer = window.frameGeometry();
    window.findChild<QAction *>("mnuFileExit")->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.hasClosed());
    EXPECT_EQ(placement(), inTwips(outer));
    // Kept as decimal text in the user's own store, under the application title.
    QFile stored(QDir(ports.configHome()).filePath("Holvar/Tessel.conf"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    EXPECT_TRUE(text.contains("[Settings]"));
    EXPECT_TRUE(text.contains(QString("MainLeft=%1").arg(outer.left() * 15).toUtf8()));
}

TEST_F(WindowTest, CloseBoxWhileMinimisedWritesNothing)
{
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    window.close();
    EXPECT_TRUE(window.hasClosed());
    EXPECT_TRUE(placement().isEmpty());
}

// The operator closes the window while S&can Port waits for a silent port: the wait
// returns at once, the program's event loop ends, the placement is saved, nothing more
// goes to the port, and no question is asked any more. Meanwhile the controls that
// would start a second operation were disabled and a click on one did nothing.
TEST_F(WindowTest, ClosingDuringAWaitEndsTheProgramCleanly)
{
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(ports.devicePath("COM1"), {"--silent"}));
    ports.map(1, ports.devicePath("COM1"));
    window.show();

    bool executeEnabled = true, exitEnabled = false, aboutEnabled = false;
    QString commandDuringWait;
    QElapsedTimer clock;
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        window.findChild<QAction *>("SCan_Port")->trigger();
    });
    QTimer::singleShot(300, &window, [&] {
        executeEnabled = window.findChild<QWidget *>("Command2")->isEnabled();
        exitEnabled = window.findChild<QAction *>("mnuFileExit")->isEnabled();
        aboutEnabled = window.findChild<QAction *>("mnuHelpAbout")->isEnabled();
        window.logic().execute(commandText()); // a second operation asked for is ignored
        commandDuringWait = commandText();
        window.findChild<QAction *>("mnuFileExit")->trigger();
    });
    // A watchdog: should the program not end by itself, the test ends it and fails.
    bool watchdogFired = false;
    QTimer::singleShot(5000, &window, [&] {
        watchdogFired = true;
        QCoreApplication::exit(1);
    });
    const int exitCode = QApplication::exec();

    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(clock.elapsed(), 900) << "the probe's one-second window was not cut short";
    EXPECT_FALSE(executeEnabled);
    EXPECT_TRUE(exitEnabled);
    EXPECT_TRUE(aboutEnabled);
    EXPECT_EQ(commandDuringWait, "*");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(placement().size(), 4);
    EXPECT_EQ(modsim.receivedFrames(0), QList<QByteArray>{"*?"});
    EXPECT_EQ(display().askYesNoCancel("Are you Sure"), Questions::Answer::Cancel);
    EXPECT_TRUE(display().askOpenFileName("Open", "(*.cfg)|*.cfg").isEmpty());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}
