#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/interruption.h"
#include "holvar/jsonoutput.h"
#include "holvar/portnames.h"
#include "holvar/portreason.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"
#include "records/runoperator.h"
#include "tessel/core/texts.h"

#include <QTemporaryDir>

namespace Holvar {

ExitStatus testCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("test"), HolvarText::TestDescription);
    line.addPortOption();
    line.addJsonOption();
    line.addSerialOption();
    line.addOperatorOption();
    line.parser().addPositionalArgument(QStringLiteral("FILE"), QStringLiteral(".cfg file"));
    if (const auto ended = line.parse(arguments, 1, 1, QStringLiteral("FILE")))
        return *ended;
    QString serial;
    if (const auto ended = line.takeSerial(serial))
        return *ended;
    QString operatorName;
    if (const auto ended = line.takeOperator(operatorName))
        return *ended;
    Records::setRunOperator(operatorName);
    if (const auto ended = narrowToOnePort(line))
        return *ended;
    QString file = line.positional().first();

    TesselSession session(line.json() ? TesselSession::LogTo::RecordOnly
                                      : TesselSession::LogTo::Output);
    session.setNamedPort(line.port());
    // The station would show FAIL for a file it cannot read; the line wants to know why.
    // The configuration reader opens the file by its name: standard input becomes a file.
    const QTemporaryDir standardInputFolder;
    const auto readable = InputFiles::isStandard(file)
                              ? InputFiles::standardInputAsFile(
                                    standardInputFolder, QStringLiteral("standard-input.cfg"))
                              : (InputFiles::check(file) ? std::optional(file) : std::nullopt);
    if (!readable) {
        if (line.json())
            JsonOutput::print(session.record(QStringLiteral("test"), ExitStatus::BadInput));
        return ExitStatus::BadInput;
    }
    const QString shownFile = InputFiles::shownName(file);
    file = *readable;

    session.utility().setUnitSerial(serial);
    session.utility().enterTestMode(file);
    session.locateMessagesIn(shownFile, true);
    const Tessel::LoadResult load = session.utility().loadModule();
    session.finish();

    const bool ok = load.verdict == Records::Verdict::Pass;
    ExitStatus status = TesselSession::statusFor(load.outcome, load.verdict);
    // The banner shows FAIL for whatever kept the module from proving its configuration.
    if (!ok && status == ExitStatus::Success)
        status = ExitStatus::ModuleFailed;
    if (Interruption::requested())
        status = ExitStatus::Interrupted;
    else if (status == ExitStatus::NoModule && session.utility().ComPort() == 0)
        PortReason::sayWhyNoModule();

    if (line.json()) {
        Tessel::ScriptResult result = load.script;
        if (load.outcome != Records::RunOutcome::Complete && result.error.isEmpty())
            result.error = load.error;
        QJsonObject record = session.record(QStringLiteral("test"), status, result, load.recordId);
        // A test that did not end has no banner: "TEST" is only the one it starts with.
        record.insert(QStringLiteral("banner"),
                      status == ExitStatus::Interrupted
                          ? QJsonValue()
                          : QJsonValue(session.utility().display().banner().caption));
        if (!load.sku.isEmpty())
            record.insert(QStringLiteral("sku"), load.sku);
        JsonOutput::print(record);
    } else if (status != ExitStatus::Interrupted) {
        TextOutput::outLine(ok ? QString(Tessel::Texts::BannerOk)
                               : QString(Tessel::Texts::BannerFail));
    }
    return session.exitStatus(status);
}

} // namespace Holvar
