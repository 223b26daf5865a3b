#include "commands.h"

#include "commandline.h"
#include "holvartexts.h"
#include "scriptfile.h"
#include "tesselsession.h"

ExitStatus convertCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("convert"), HolvarText::ConvertDescription);
    line.parser().addPositionalArgument(QStringLiteral("IN"),
                                        QStringLiteral("script or .cfg file"));
    line.parser().addPositionalArgument(QStringLiteral("OUT"),
                                        QStringLiteral(".cfg file, or a script by any other name"));
    if (const auto ended = line.parse(arguments, 2, 2, QStringLiteral("IN and OUT")))
        return *ended;
    const QString in = line.positional()[0];
    const QString out = line.positional()[1];

    TesselSession session(TesselSession::LogTo::RecordOnly);
    ExitStatus status = ScriptFile::load(in, session.bench(), session.utility());
    if (status != ExitStatus::Success)
        return status;
    session.locateMessagesIn(in, ScriptFile::isConfiguration(in));
    status = ScriptFile::save(out, session.bench(), session.utility());
    return worse(status, session.outcome());
}
