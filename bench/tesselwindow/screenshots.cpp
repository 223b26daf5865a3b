// Draws the README's pictures of the register utility's main window on Qt's offscreen
// platform, with the real logic against the module simulator on COM3: the normal layout
// after a typed script ran, and the manufacturing test layout after a passing load.
//
//   tessel_screenshots docs/
#include "bench/tesselwindow/fileanswer.h"
#include "tessel/gui/mainwindow.h"
#include "tessel/gui/splashstartup.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace TesselWindow;

namespace {

bool save(MainWindow &window, const QString &path)
{
    QApplication::processEvents();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

void type(MainWindow &window, const QStringList &lines)
{
    auto *command = window.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    command->setFocus();
    for (const QString &line : lines) {
        QTest::keyClicks(command, line);
        QTest::keyClick(command, Qt::Key_Return);
    }
}

void click(MainWindow &window, const char *name)
{
    window.findChild<QAbstractButton *>(QLatin1String(name))->click();
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    PortMapFixture ports;
    ModsimProcess modsim;
    if (!modsim.start(ports.devicePath(QStringLiteral("COM3"))))
        return 1;
    ports.map(3, ports.devicePath(QStringLiteral("COM3")));

    FileAnswer answers;
    MainWindow window(answers);
    if (!Main(window))
        return 1;
    type(window, {QStringLiteral("* Output stage, channel 1"), QStringLiteral("C B4"),
                  QStringLiteral("S 00"), QStringLiteral("W 01FF, 00A3C0"),
                  QStringLiteral("V 01FF, 00A3C0"), QStringLiteral("R 01FF")});
    click(window, "Command2");
    bool ok = save(window, folder.filePath(QStringLiteral("tessel.png")));

    // The same script as a configuration file, loaded into a module on the test line.
    const QTemporaryDir line(QDir::temp().filePath(QStringLiteral("k-series-XXXXXX")));
    answers.fileName = QDir(line.path()).filePath(QStringLiteral("amp-b4.cfg"));
    QFile config(answers.fileName);
    ok = config.open(QIODevice::WriteOnly) &&
         config.write("** Output stage, channel 1\r\nB40001FF00A3C0\r\n*V 01FF,00A3C0\r\n") > 0 &&
         ok;
    config.close();
    window.findChild<QAction *>(QStringLiteral("mnuMfgTest"))->trigger();
    click(window, "Command5");
    ok = save(window, folder.filePath(QStringLiteral("tessel-test-mode.png"))) && ok;
    ok = answers.messages == 0 && ok;
    window.close();
    return ok ? 0 : 1;
}
