#include "form1.h"
#include "mainsub.h"
#include "widgetdialogs.h"

#include <QApplication>

// The upgrade tool: one window, started by Main, which finds the module's port (or lets
// the operator choose it) before the window takes the operator's clicks.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WidgetDialogs dialogs;
    Form1 form(dialogs);
    MainSub mainSub(form, form.run());
    form.attach(mainSub);
    if (!mainSub.startUp().Main())
        return 0; // the window was closed before a port was known
    return app.exec();
}
