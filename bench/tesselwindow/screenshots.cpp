// Draws the pictures of the register utility's main window for the README, on Qt's
// offscreen platform: the normal layout with a short script and its log, and the
// manufacturing test layout after a passing load.
//
//   QT_QPA_PLATFORM=offscreen tessel_screenshots docs/
#include "mainwindow.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

const QString Script = QStringLiteral(
    "* Power stage of channel 1\r\nC B4\r\nS 00\r\nW 01FF, 000000\r\nV 01FF, 000000\r\n"
    "R 01FF\r\n");

bool save(MainWindow &window, const QString &path)
{
    window.show();
    QApplication::processEvents();
    const bool saved = window.grab().save(path);
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << '\n';
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    WidgetDialogs dialogs;

    // What the window shows after EXECUTE ran the script against a module on COM3.
    MainWindow normal(dialogs);
    normal.setStatusText(QStringLiteral("USB port found on COM3"));
    normal.setCommandText(Script);
    normal.setControllerText(QStringLiteral("B4"));
    normal.setResultText(QStringLiteral("* Power stage of channel 1\r\n\r"
                                        "Controller Changed to B4\r\n"
                                        "Special Function Changed to 00\r\n"
                                        "Write     01FF, 000000\r\n"
                                        "Validate 01FF, 000000\r\n"
                                        "Read      01FF, 000000\r\n"));
    bool ok = save(normal, folder.filePath(QStringLiteral("tessel.png")));

    MainWindow testMode(dialogs);
    testMode.setStatusText(QStringLiteral("USB port found on COM3"));
    testMode.showTestLayout();
    testMode.setCommandCaption(QStringLiteral("/home/line4/k-series/amp-b4.cfg"));
    testMode.setResultCaption(QString());
    testMode.setBanner(QStringLiteral("OK"), Rgb{0, 192, 0}, Rgb{192, 255, 192});
    testMode.setBannerVisible(true);
    testMode.setResultText(QStringLiteral(" Scanning COM Port\r\n COM Port Located at COM  3\r\n"
                                          " Reading Configuration \r\n Configuration Read \r\n"
                                          " Reseting Module \r\nWriting Configuration\r\n"
                                          "Controller Changed to B4\r\n"
                                          "Write     01FF, 000000\r\n"
                                          "Validate 01FF, 000000\r\n\r\n"
                                          " Configuration Loaded \r\n"));
    ok = save(testMode, folder.filePath(QStringLiteral("tessel-test-mode.png"))) && ok;
    return ok ? 0 : 1;
}
