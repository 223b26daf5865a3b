#include "commands.h"

#include "commandline.h"
#include "holvartexts.h"
#include "interruption.h"
#include "jsonoutput.h"
#include "portnames.h"
#include "scriptfile.h"
#include "tesselsession.h"

ExitStatus runCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("run"), HolvarText::RunDescription);
    line.addPortOption();
    line.addJsonOption();
    line.parser().addPositionalArgument(QStringLiteral("FILE"),
                                        QStringLiteral("script or .cfg file"));
    if (const auto ended = line.parse(arguments, 1, 1, QStringLiteral("FILE")))
        return *ended;
    if (const auto ended = narrowToNamedPorts(
            line, line.port().isEmpty() ? QStringList() : QStringList{line.port()}))
        return *ended;
    const QString file = line.positional().first();

    TesselSession session(line.json() ? TesselSession::LogTo::RecordOnly
                                      : TesselSession::LogTo::Output);
    const auto report = [&](ExitStatus status) {
        session.finish();
        if (line.json())
            JsonOutput::print(session.record(QStringLiteral("run"), status));
        return status;
    };

    // The file first: a bad file costs no search for the module.
    ExitStatus status = ScriptFile::load(file, session.bench(), session.utility());
    if (status != ExitStatus::Success)
        return report(status);
    const QString script = session.bench().commandText();
    status = session.connect();
    if (Interruption::requested())
        return report(ExitStatus::Interrupted);
    if (status != ExitStatus::Success)
        return report(status);

    session.bench().setCommandText(script);
    session.locateMessagesIn(file, ScriptFile::isConfiguration(file));
    session.utility().execute();
    return report(Interruption::requested() ? ExitStatus::Interrupted : session.outcome());
}
