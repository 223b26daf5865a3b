// tessel, the register utility for the Holvar K series modules.
#include "guitexts.h"
#include "mainwindow.h"
#include "startup.h"
#include "widgetdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Holvar"));
    QApplication::setApplicationName(GuiTexts::ApplicationTitle);
    QApplication::setApplicationVersion(GuiTexts::version());

    WidgetDialogs dialogs;
    MainWindow window(dialogs);
    if (!Main(window))
        return 0;
    return app.exec();
}
