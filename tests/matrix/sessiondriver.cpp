#include "records/runoutcome.h"
#include "tessel/core/registerutility.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

// The register session as the window drives it, in a process of its own, so that the
// verdict oracle can run many sessions at once against modules of their own:
//
//   tessel_session_driver load FILE      LOAD Module in test mode for the .cfg FILE
//   tessel_session_driver execute FILE   the window's start-up scan, then EXECUTE of the
//                                        script that File > Open reads from FILE
//
// The port comes from the port map of XDG_CONFIG_HOME, the records go to XDG_DATA_HOME.
// Prints one JSON object: how the session ended, as its typed result and as the window
// shows it (the banner of a load; every message box answered with OK, as an operator would).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    const QString mode = arguments[1];
    const QString file = arguments[2];

    SessionRecorder window;
    Link::Cancellation run;
    Tessel::RegisterUtility utility(window, run);
    window.watch(utility.display());

    QJsonObject said;
    if (mode == QLatin1String("load")) {
        utility.enterTestMode(file);
        const Tessel::LoadResult load = utility.loadModule();
        said = {{"outcome", Records::runOutcomeText(load.outcome)},
                {"verdict", Records::verdictText(load.verdict)},
                {"banner", window.bannerCaption},
                {"recordId", load.recordId},
                {"sku", load.sku}};
    } else {
        utility.load();
        if (utility.ComPort() == 0) {
            said = {{"outcome", Records::runOutcomeText(Records::RunOutcome::NoModule)},
                    {"verdict", Records::verdictText(Records::Verdict::None)}};
        } else {
            utility.openConfiguration(file);
            const Tessel::ScriptResult result = utility.execute(utility.configurationScript());
            said = {{"outcome", Records::runOutcomeText(result.outcome)},
                    {"verdict", Records::verdictText(result.verdict)}};
        }
    }
    said.insert(QStringLiteral("log"), window.result);
    std::fputs(QJsonDocument(said).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
