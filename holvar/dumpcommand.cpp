#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/interruption.h"
#include "holvar/jsonoutput.h"
#include "holvar/portchoice.h"
#include "holvar/portnames.h"
#include "holvar/portreason.h"
#include "holvar/scriptfile.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"
#include "tessel/core/scriptgenerators.h"

#include <QRegularExpression>

namespace Holvar {

namespace {
// A register read is 7 characters out and 3 back.
constexpr int CharactersPerRegister = 10;

bool isTwoHexDigits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    return pattern.match(text).hasMatch();
}

// --json: the registers read, each address with its value (null for a register that gave
// no reply), and the dump's status. The port is the one named when the module was not
// reached on it.
QJsonObject dumpRecord(TesselSession &session, const Tessel::ScriptResult &dump,
                       const QString &controller, const QString &sfr, const QString &namedPort,
                       ExitStatus status)
{
    QJsonArray registers;
    for (const Tessel::RegisterCheck &check : dump.checks) {
        if (check.outcome == Tessel::RegisterCheck::Outcome::Read && check.read)
            registers.append(QJsonObject{{"address", check.address}, {"value", *check.read}});
        else if (check.outcome == Tessel::RegisterCheck::Outcome::NoReply)
            registers.append(QJsonObject{{"address", check.address}, {"value", QJsonValue()}});
    }
    ChosenPort port = PortChoice::port(session.utility().ComPort());
    QString badName;
    if (port.com == 0 && !namedPort.isEmpty())
        if (const auto named = PortChoice::choose({namedPort}, badName); named && !named->isEmpty())
            port = named->first();
    return QJsonObject{{"command", "dump"},
                       {"exitStatus", int(status)},
                       {"port", port.com != 0 ? port.label() : QString()},
                       {"device", port.com != 0 ? port.device : QString()},
                       {"controller", controller},
                       {"specialFunction", sfr},
                       {"registers", registers},
                       {"log", QJsonArray::fromStringList(session.log())}};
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
    line.addJsonOption(HolvarText::DumpJsonOption);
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
    if (const auto ended = narrowToOnePort(line))
        return *ended;
    const QString output = parser.value(QStringLiteral("output"));
    if (line.json() && InputFiles::isStandard(output))
        return line.usageError(HolvarText::JsonAndDashOutput);
    const auto record = [&](TesselSession &session, const Tessel::ScriptResult &dump,
                            ExitStatus status) {
        return dumpRecord(session, dump, controller.toUpper(), sfr.toUpper(), line.port(), status);
    };

    // Standard output carries the script; the result box's lines go to standard error.
    TesselSession session(TesselSession::LogTo::Error);
    ExitStatus status = session.connect();
    if (status != ExitStatus::Success) {
        if (Interruption::requested())
            status = ExitStatus::Interrupted;
        else
            PortReason::sayWhyNoModule();
        if (line.json()) {
            QJsonObject json = record(session, Tessel::ScriptResult{}, status);
            if (status == ExitStatus::NoModule)
                json.insert(QStringLiteral("reason"), session.connectError());
            JsonOutput::print(json);
        }
        return status;
    }

    // The bar counts addresses; the line counts the registers read, of all there are.
    const auto registersBefore = [](int address) {
        qint64 registers = 0;
        for (int a = 0; a < address && a <= Tessel::ScriptGenerators::HighestDumpAddress; ++a)
            registers += Tessel::ScriptGenerators::isSkippedInDump(a) ? 0 : 1;
        return registers;
    };
    session.showProgress(QStringLiteral("dump"), CharactersPerRegister,
                         registersBefore(Tessel::ScriptGenerators::HighestDumpAddress + 1),
                         registersBefore);
    session.utility().setControllerText(controller.toUpper());
    session.utility().setSpecialFunctionText(sfr.toUpper());
    const Tessel::ScriptResult dump = session.utility().readModuleRegisters();
    session.finish();
    status = Interruption::requested() ? ExitStatus::Interrupted : TesselSession::statusFor(dump);

    // What was read is shown even when the dump did not complete. A file is another
    // matter: an incomplete dump would replace a good one (and be loaded into the next
    // module as if it were whole), so the file is left as it was.
    bool written = false;
    if (!output.isEmpty()) {
        if (status == ExitStatus::Success) {
            status = ScriptFile::save(output, session.script(), session.utility());
            written = status == ExitStatus::Success;
        } else {
            TextOutput::problem(QString(HolvarText::DumpNotSaved).arg(output));
        }
    }
    // --json with -o: the file gets the dump, standard output its JSON.
    if (line.json()) {
        QJsonObject json = record(session, dump, status);
        if (written)
            json.insert(QStringLiteral("output"), output);
        JsonOutput::print(json);
    } else if (output.isEmpty()) {
        TextOutput::out(TextOutput::plainLines(session.script()));
    }
    return status;
}

} // namespace Holvar
