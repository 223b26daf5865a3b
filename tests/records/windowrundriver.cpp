// The real windows as processes of their own, for the tests that kill a run half-way:
//   window_run_driver tessel FILE.cfg   the register utility in manufacturing test mode on
//                                       the file, one press of LOAD Module
//   window_run_driver ostrel IMAGE      the upgrade tool started in the current folder (the
//                                       fixed images there), one press of Update Module
// Ports, settings and records come from the environment, as for the tools themselves. It
// prints "started" once the run is about to begin.
#include "ostrel/core/mainsub.h"
#include "ostrel/gui/form1.h"
#include "tessel/core/registerutility.h"
#include "tessel/gui/mainwindow.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <cstdio>

using namespace Ostrel;
using namespace OstrelWindow;
using namespace TesselWindow;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    ScriptedDialogs dialogs;
    dialogs.fileName = arguments.value(2);
    if (arguments.value(1) == QLatin1String("tessel")) {
        MainWindow window(dialogs);
        window.logic().load();
        window.logic().manufacturingTest();
        std::printf("started\n");
        std::fflush(stdout);
        window.logic().loadModule();
        return 0;
    }
    if (arguments.value(1) == QLatin1String("ostrel")) {
        Form1 form(dialogs);
        MainSub mainSub(form, form.run());
        form.attach(mainSub);
        mainSub.startUp().Main();
        std::printf("started\n");
        std::fflush(stdout);
        mainSub.updateSequence().UpdateModule(form);
        return 0;
    }
    std::fprintf(stderr, "window_run_driver: tessel FILE.cfg or ostrel IMAGE\n");
    return 2;
}
