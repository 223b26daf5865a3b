#include "tessel/gui/splashstartup.h"
#include "tessel/gui/splashwindow.h"
#include "tests/support/modsimprocess.h"
#include "tests/tessel/gui/windowfixture.h"
#include "windowhelpers/crlftextbox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace TesselWindow;
using namespace WindowHelpers;

namespace {

// Records in which order the splash and the main window show and hide.
class ShowOrder : public QObject
{
public:
    QStringList events;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && widget &&
            widget->isWindow())
            events << watched->objectName() +
                          (event->type() == QEvent::Show ? " shown" : " hidden");
        return false;
    }
};

} // namespace

TEST(Splash, IsAFramelessCentredWindowWithTitleAndVersion)
{
    SplashWindow splash;
    splash.show();
    EXPECT_EQ(splash.objectName(), "frmSplash");
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen); // no task bar entry
    EXPECT_EQ(splash.size(), QSize(457, 303));
    EXPECT_LE((splash.frameGeometry().center() - splash.screen()->availableGeometry().center())
                  .manhattanLength(),
              2);

    auto *product = splash.findChild<QLabel *>("lblProductName");
    auto *version = splash.findChild<QLabel *>("lblVersion");
    auto *logo = splash.findChild<QLabel *>("picLogo");
    auto *notice = splash.findChild<QLabel *>("lblNotice");
    ASSERT_TRUE(product && version && logo && notice);
    EXPECT_EQ(product->text(), "Tessel");
    EXPECT_EQ(product->font().family(), "Arial");
    EXPECT_EQ(product->font().pointSizeF(), 60);
    EXPECT_TRUE(product->font().bold());
    EXPECT_EQ(product->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(product->pos(), QPoint(88, 128));
    EXPECT_EQ(version->text(), "Version 3.1.5");
    EXPECT_EQ(version->font().family(), "MS Sans Serif");
    EXPECT_EQ(version->pos(), QPoint(328, 264));
    EXPECT_EQ(logo->pixmap().size(), QSize(175, 34));
    EXPECT_EQ(logo->pos(), QPoint(40, 48));
    EXPECT_FALSE(notice->text().isEmpty());
    EXPECT_EQ(notice->pos(), QPoint(8, 280));
    // Everything fits on the splash.
    for (QLabel *label : {product, version, logo, notice})
        EXPECT_TRUE(splash.rect().contains(label->geometry())) << qPrintable(label->objectName());
}

// No module: the main window shows after the splash has gone, with the two failure lines
// in the command box and the status panel saying so.
TEST_F(WindowTest, StartUpWithoutAModule)
{
    ShowOrder order;
    qApp->installEventFilter(&order);
    ASSERT_TRUE(Main(window));
    qApp->removeEventFilter(&order);

    EXPECT_EQ(order.events, QStringList({"frmSplash shown", "frmSplash hidden", "frmMain shown"}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(commandText(), "Failed to connect with the USB port to the K Module.\r\n"
                             "Check for Power and correct cable connection\r\n");
    EXPECT_EQ(window.findChild<QLabel *>("statusPanel")->text(), " Com Port Not Connected");
    EXPECT_EQ(resultText(), "");
    EXPECT_EQ(element<QLineEdit>("Text3")->text(), "B2");
    EXPECT_EQ(element<QLineEdit>("Text4")->text(), "00");
}

// A module on COM3: during the scan only the splash is on screen; the main window opens
// connected, and a script typed into the command box runs against the module.
TEST_F(WindowTest, StartUpWithAModuleAndRunATypedScript)
{
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(ports.devicePath("COM3")));
    ports.map(3, ports.devicePath("COM3"));

    bool splashDuringScan = false, mainDuringScan = true;
    QTimer::singleShot(200, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "frmSplash")
                splashDuringScan = top->isVisible();
        }
        mainDuringScan = window.isVisible();
    });
    ASSERT_TRUE(Main(window));
    EXPECT_TRUE(splashDuringScan);
    EXPECT_FALSE(mainDuringScan);
    EXPECT_EQ(window.findChild<QLabel *>("statusPanel")->text(), "USB port found on COM3");
    EXPECT_EQ(commandText(), "");

    auto *command = window.findChild<CrLfTextBox *>("Text1");
    command->setFocus();
    for (const char *line : {"C B4", "S 00", "W 01FF, 000000", "V 01FF, 000000", "R 01FF"}) {
        QTest::keyClicks(command, line);
        QTest::keyClick(command, Qt::Key_Return);
    }
    QTest::mouseClick(window.findChild<QWidget *>("Command2"), Qt::LeftButton);

    const QString log = resultText();
    EXPECT_TRUE(log.startsWith("Controller Changed to B4\r\n"
                               "Special Function Changed to 00\r\n"))
        << qPrintable(log);
    EXPECT_TRUE(log.contains("01FF")) << qPrintable(log);
    EXPECT_FALSE(log.contains("***")) << qPrintable(log);
    EXPECT_FALSE(log.contains("No Reply")) << qPrintable(log);
    EXPECT_TRUE(log.endsWith("\r\n"));
    EXPECT_EQ(log.count("\r\n"), 5) << qPrintable(log);
    EXPECT_FALSE(shownInForm("Command6"));
    EXPECT_FALSE(shownInForm("ProgressBar1"));
    EXPECT_TRUE(window.findChild<QWidget *>("Command2")->isEnabled());
    EXPECT_TRUE(dialogs.asked.isEmpty());

    // The module got the write, the validating read and the plain read, in this order.
    QList<QByteArray> registerFrames;
    for (const QByteArray &frame : modsim.receivedFrames(0)) {
        if (frame.startsWith("*W") || frame.startsWith("*R"))
            registerFrames << frame;
    }
    EXPECT_EQ(registerFrames.size(), 3);

    // The operator types a controller of their own, in lower case: the next W line's frame
    // carries it, and the box shows it as the context check rewrote it.
    auto *controller = window.findChild<QLineEdit *>("Text3");
    controller->selectAll();
    QTest::keyClicks(controller, "b6");
    display().replaceScript(QString());
    QTest::keyClicks(command, "W 0002, 000003");
    QTest::mouseClick(window.findChild<QWidget *>("Command2"), Qt::LeftButton);
    EXPECT_EQ(controller->text(), "B6");
    EXPECT_EQ(resultText(), "Write     B6:000002 000003\r\n");
    const QByteArray written = QByteArray::fromHex("2a57b6000002000003");
    EXPECT_TRUE(QTest::qWaitFor([&] { return modsim.receivedFrames(0).contains(written); }));
}
