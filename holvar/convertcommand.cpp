#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/scriptfile.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"

namespace Holvar {

namespace {
// Names the line the configuration writer could not take, in the input's own terms: a
// script's line, or the line of the script read from a .cfg file.
void sayRejected(const QString &in, const Tessel::RejectedLine &rejected)
{
    const QString message = TextOutput::excerpt(rejected.reason);
    TextOutput::problem(ScriptFile::isConfiguration(in) ? QStringLiteral("%1 (script line %2): %3")
                                                              .arg(InputFiles::shownName(in))
                                                              .arg(rejected.line)
                                                              .arg(message)
                                                        : QString(HolvarText::OnLine)
                                                              .arg(InputFiles::shownName(in))
                                                              .arg(rejected.line)
                                                              .arg(message));
}
} // namespace

ExitStatus convertCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("convert"), HolvarText::ConvertDescription);
    line.parser().addPositionalArgument(
        QStringLiteral("IN"), QStringLiteral("script or .cfg file, - for standard input"));
    line.parser().addPositionalArgument(
        QStringLiteral("OUT"),
        QStringLiteral(".cfg file, or a script by any other name, - for standard output"));
    line.parser().addOption({QStringLiteral("strict"), HolvarText::StrictOption});
    if (const auto ended = line.parse(arguments, 2, 2, QStringLiteral("IN and OUT")))
        return *ended;
    const QString in = line.positional()[0];
    const QString out = line.positional()[1];

    TesselSession session(TesselSession::LogTo::RecordOnly);
    // A line the writer or the interpreter would refuse is named before anything is written.
    const auto input = ScriptFile::read(in, session.utility());
    if (!input)
        return ExitStatus::BadInput;
    ExitStatus status =
        ScriptFile::check(*input, session.utility(), line.parser().isSet(QStringLiteral("strict")));
    if (status != ExitStatus::Success) {
        TextOutput::problem(QString(HolvarText::NotWrittenRejected).arg(out));
        return status;
    }
    const QString &script = input->script;
    session.locateMessagesIn(InputFiles::shownName(in), ScriptFile::isConfiguration(in));
    if (!ScriptFile::isConfiguration(out)) {
        status = ScriptFile::save(out, script, session.utility());
        return worse(status, session.outcome());
    }

    // A line the writer cannot take would be kept as a comment, and the file would load
    // without it: nothing is written then, and the first such line is named. The writer's
    // messages wait for its result: those of a rejected line are said by naming it.
    QStringList said;
    session.takeMessagesWith([&said](const QString &text) { said.append(text); });
    const Tessel::SaveResult saved = session.utility().saveConfiguration(out, script);
    session.takeMessagesWith({});
    if (!saved.rejected.isEmpty()) {
        sayRejected(in, saved.rejected.first());
        TextOutput::problem(QString(HolvarText::NotWrittenRejected).arg(out));
        return ExitStatus::BadInput;
    }
    for (const QString &text : said)
        session.takeMessage(text);
    status = saved.written ? ExitStatus::Success : ExitStatus::BadInput;
    return worse(status, session.outcome());
}

} // namespace Holvar
