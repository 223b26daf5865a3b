#include "tessel/gui/splashstartup.h"

#include "link/wait.h"
#include "tessel/gui/mainwindow.h"
#include "tessel/gui/splashwindow.h"

namespace TesselWindow {

bool Main(MainWindow &window)
{
    SplashWindow splash;
    splash.show();
    splash.repaint();
    Link::processPendingEvents();

    // The main window is created but hidden: during the port scan only the splash is on
    // screen, and the scan's event processing keeps it painted.
    window.load();

    splash.close();
    if (window.hasClosed())
        return false;
    window.show();
    return true;
}

} // namespace TesselWindow
