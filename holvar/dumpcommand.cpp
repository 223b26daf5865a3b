#include "commands.h"

#include "commandline.h"
#include "holvartexts.h"
#include "interruption.h"
#include "portnames.h"
#include "scriptfile.h"
#include "tesselsession.h"
#include "textoutput.h"

#include <QRegularExpression>

namespace {
// A register read is 7 characters out and 3 back.
constexpr int CharactersPerRegister = 10;

bool isTwoHexDigits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    return pattern.match(text).hasMatch();
}
} // namespace

ExitStatus dumpCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("dump"), HolvarText::DumpDescription);
    line.addPortOption();
    QCommandLineParser &parser = line.parser();
    parser.addOption({QStringLiteral("controller"), HolvarText::ControllerOption,
                      QStringLiteral("XX"), HolvarText::DumpController});
    parser.addOption({QStringLiteral("sfr"), HolvarText::SfrOption, QStringLiteral("XX"),
                      HolvarText::DumpSpecialFunction});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      HolvarText::OutputOption,
                      QStringLiteral("FILE")});
    if (const auto ended = line.parse(arguments, 0, 0, QStringLiteral("no files")))
        return *ended;
    const QString controller = parser.value(QStringLiteral("controller"));
    const QString sfr = parser.value(QStringLiteral("sfr"));
    for (const QString &value : {controller, sfr}) {
        if (!isTwoHexDigits(value))
            return line.usageError(QString(HolvarText::BadContextValue).arg(value));
    }
    if (const auto ended = narrowToNamedPorts(
            line, line.port().isEmpty() ? QStringList() : QStringList{line.port()}))
        return *ended;

    // Standard output carries the script; the result box's lines go to standard error.
    TesselSession session(TesselSession::LogTo::Error);
    ExitStatus status = session.connect();
    if (status != ExitStatus::Success)
        return Interruption::requested() ? ExitStatus::Interrupted : status;

    session.showProgress(QStringLiteral("dump"), CharactersPerRegister);
    HeadlessWorkbench &bench = session.bench();
    bench.setControllerText(controller.toUpper());
    bench.setSpecialFunctionText(sfr.toUpper());
    const ScriptResult dump = session.utility().readModuleRegisters();
    session.finish();
    status = Interruption::requested() ? ExitStatus::Interrupted : TesselSession::statusFor(dump);

    // On standard output what was read is shown even when the dump did not complete. A
    // file is another matter: an incomplete dump would replace a good one (and be loaded
    // into the next module as if it were whole), so the file is left as it was.
    const QString output = line.parser().value(QStringLiteral("output"));
    if (output.isEmpty())
        TextOutput::out(TextOutput::plainLines(bench.commandText()));
    else if (status == ExitStatus::Success)
        status = ScriptFile::save(output, bench, session.utility());
    else
        TextOutput::errLine(QString(HolvarText::DumpNotSaved).arg(output));
    return status;
}
