// tessel, the register utility for the Holvar K series modules.
#include "tessel/gui/guitexts.h"
#include "tessel/gui/mainwindow.h"
#include "tessel/gui/splashstartup.h"
#include "windowhelpers/widgetdialogs.h"
#include "windowhelpers/windowcommandline.h"
#include "windowhelpers/windowsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const WindowCommandLine commandLine{
        QStringLiteral("tessel"),
        QStringLiteral("The register utility for the Holvar K series modules: runs scripts "
                       "against the module's registers, keeps them as configuration files "
                       "(.cfg), dumps a module into a script and runs the manufacturing test."),
        GuiTexts::version()};
    if (const auto answered = commandLine.answerEarly(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Holvar"));
    QApplication::setApplicationName(GuiTexts::ApplicationTitle);
    QApplication::setApplicationVersion(GuiTexts::version());
    // Wayland's name for the window's desktop entry (X11 uses the application name).
    QApplication::setDesktopFileName(QStringLiteral("holvar-tessel"));
    if (const auto refused = commandLine.refuseRest())
        return *refused;

    WidgetDialogs dialogs;
    MainWindow window(dialogs);
    WindowSignals signalsClose(window);
    if (!Main(window))
        return 0;
    return app.exec();
}
