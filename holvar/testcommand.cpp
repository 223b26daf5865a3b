#include "commands.h"

#include "commandline.h"
#include "holvartexts.h"
#include "interruption.h"
#include "jsonoutput.h"
#include "portnames.h"
#include "tesselsession.h"
#include "textoutput.h"
#include "texts.h"

#include <QFile>
#include <QFileInfo>

ExitStatus testCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("test"), HolvarText::TestDescription);
    line.addPortOption();
    line.addJsonOption();
    line.addSerialOption();
    line.parser().addPositionalArgument(QStringLiteral("FILE"), QStringLiteral(".cfg file"));
    if (const auto ended = line.parse(arguments, 1, 1, QStringLiteral("FILE")))
        return *ended;
    QString serial;
    if (const auto ended = line.takeSerial(serial))
        return *ended;
    if (const auto ended = narrowToNamedPorts(
            line, line.port().isEmpty() ? QStringList() : QStringList{line.port()}))
        return *ended;
    const QString file = line.positional().first();

    TesselSession session(line.json() ? TesselSession::LogTo::RecordOnly
                                      : TesselSession::LogTo::Output);
    session.setNamedPort(line.port());
    // The station would show FAIL for a file it cannot read; the line wants to know why.
    QFile probe(file);
    if (QFileInfo(file).isDir() || !probe.open(QIODevice::ReadOnly)) {
        TextOutput::errLine(QString(HolvarText::CannotRead)
                                .arg(file, QFileInfo(file).isDir() ? QStringLiteral("is a folder")
                                                                   : probe.errorString()));
        if (line.json())
            JsonOutput::print(session.record(QStringLiteral("test"), ExitStatus::BadInput));
        return ExitStatus::BadInput;
    }
    probe.close();

    HeadlessWorkbench &bench = session.bench();
    session.utility().setUnitSerial(serial);
    session.utility().enterTestMode(file);
    session.locateMessagesIn(file, true);
    const LoadResult load = session.utility().loadModule();
    session.finish();

    const bool ok = load.verdict == Records::Verdict::Pass;
    ExitStatus status = TesselSession::statusFor(load.outcome, load.verdict);
    // The banner shows FAIL for whatever kept the module from proving its configuration.
    if (!ok && status == ExitStatus::Success)
        status = ExitStatus::ModuleFailed;
    if (Interruption::requested())
        status = ExitStatus::Interrupted;

    if (line.json()) {
        ScriptResult result = load.script;
        if (load.outcome != RunOutcome::Complete && result.error.isEmpty())
            result.error = load.error;
        QJsonObject record = session.record(QStringLiteral("test"), status, result, load.recordId);
        record.insert(QStringLiteral("banner"), bench.bannerCaption());
        if (!load.sku.isEmpty())
            record.insert(QStringLiteral("sku"), load.sku);
        JsonOutput::print(record);
    } else if (status != ExitStatus::Interrupted) {
        TextOutput::outLine(ok ? QString(Texts::BannerOk) : QString(Texts::BannerFail));
    }
    return session.exitStatus(status);
}
