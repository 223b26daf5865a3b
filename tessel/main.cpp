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
    const WindowHelpers::WindowCommandLine commandLine{
        QStringLiteral("tessel"),
        QStringLiteral("The register utility for the Holvar K series modules: runs scripts "
                       "against the module's registers, keeps them as configuration files "
                       "(.cfg), dumps a module into a script and runs the manufacturing test."),
        TesselWindow::GuiTexts::version()};
    // answerEarly gives an exit status when it has answered the command line by itself; the
    // program then ends before any QApplication is built.
    if (const auto answered = commandLine.answerEarly(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Holvar"));
    QApplication::setApplicationName(TesselWindow::GuiTexts::ApplicationTitle);
    QApplication::setApplicationVersion(TesselWindow::GuiTexts::version());
    // Wayland's name for the window's desktop entry (X11 uses the application name).
    QApplication::setDesktopFileName(QStringLiteral("holvar-tessel"));
    // Checked only once the application object exists; a set result is the exit status.
    if (const auto refused = commandLine.refuseRest())
        return *refused;

    WindowHelpers::WidgetDialogs dialogs;
    // dialogs is declared before window, so it outlives the window that is built on it.
    TesselWindow::MainWindow window(dialogs);
    WindowHelpers::WindowSignals signalsClose(window);
    // When Main returns false, the program exits with status 0 and never enters the event loop.
    if (!TesselWindow::Main(window))
        return 0;
    return app.exec();
}
