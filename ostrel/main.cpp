#include "ostrel/core/mainsub.h"
#include "ostrel/gui/form1.h"
#include "ostrel/gui/imagefolder.h"
#include "windowhelpers/widgetdialogs.h"
#include "windowhelpers/windowcommandline.h"
#include "windowhelpers/windowsignals.h"

#include <QApplication>

// The upgrade tool: one window, started by Main, which finds the module's port (or lets
// the operator choose it) before the window takes the operator's clicks.
int main(int argc, char *argv[])
{
    const WindowHelpers::WindowCommandLine commandLine{
        QStringLiteral("ostrel"),
        QStringLiteral("The firmware upgrade tool for the Holvar K series modules: blanks, "
                       "loads and verifies the module's firmware through its boot loader, "
                       "with the images usb_zero.enc and usb_burn.enc of the current folder."),
        WindowHelpers::WindowCommandLine::packageVersion(),
        {{QStringLiteral("folder"),
          QStringLiteral("Works in FOLDER, made when missing (the menu entry's ~/Ostrel): the "
                         "images are taken from there and the image dialog opens there."),
          QStringLiteral("FOLDER")}}};
    if (const auto answered = commandLine.answerEarly(argc, argv))
        return *answered;

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("holvar-ostrel"));
    if (const auto refused = commandLine.refuseRest())
        return *refused;
    WindowHelpers::WidgetDialogs dialogs;
    if (const QString folder = commandLine.value(QStringLiteral("folder"));
        !folder.isEmpty() && !OstrelWindow::enterImageFolder(folder, dialogs))
        return 1;
    OstrelWindow::Form1 form(dialogs);
    WindowHelpers::WindowSignals signalsClose(form);
    Ostrel::MainSub mainSub(form, form.run());
    form.attach(mainSub);
    if (!mainSub.startUp().Main())
        return 0; // the window was closed before a port was known
    return app.exec();
}
