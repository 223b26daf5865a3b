#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/interruption.h"
#include "holvar/jsonoutput.h"
#include "holvar/portnames.h"
#include "holvar/portreason.h"
#include "holvar/scriptfile.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"
#include "records/runoperator.h"
#include "tessel/core/texts.h"

namespace Holvar {

ExitStatus testCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("test"), HolvarText::TestDescription);
    line.addPortOption();
    line.addJsonOption();
    line.addSerialOption();
    line.addOperatorOption();
    line.parser().addOption({QStringLiteral("strict"), HolvarText::StrictOption});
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
    const QString file = line.positional().first();

    TesselSession session(line.json() ? TesselSession::LogTo::RecordOnly
                                      : TesselSession::LogTo::Output);
    session.setNamedPort(line.port());
    // The station would show FAIL for a file it cannot read or lines it cannot run; the
    // line wants to know why, before the module is touched. The file is read once: the
    // load runs those bytes and the record takes their digest.
    const auto input = ScriptFile::read(file, session.utility(), true);
    Tessel::ScriptResult refused;
    ExitStatus checked =
        input ? ScriptFile::check(*input, session.utility(),
                                  line.parser().isSet(QStringLiteral("strict")), &refused.rejected)
              : ExitStatus::BadInput;
    // A signal while the file is read ends the reading: the test was interrupted, the file
    // is not at fault.
    if (Interruption::requested())
        checked = ExitStatus::Interrupted;
    if (checked != ExitStatus::Success) {
        if (input && checked != ExitStatus::Interrupted)
            TextOutput::problem(
                QString(HolvarText::ScriptRefused).arg(InputFiles::shownName(file)));
        if (line.json()) {
            QJsonObject record = session.record(QStringLiteral("test"), checked, refused);
            record.insert(QStringLiteral("banner"), QJsonValue());
            JsonOutput::print(record);
        }
        return checked;
    }
    const QString shownFile = InputFiles::shownName(file);

    session.utility().setUnitSerial(serial);
    session.utility().enterTestMode(shownFile, input->bytes);
    session.locateMessagesIn(shownFile, true);
    const Tessel::LoadResult load = session.utility().loadModule();
    session.finish();

    // The load's verdict decides all: the banner, the status, the JSON and the record.
    const bool ok = load.verdict == Records::Verdict::Pass;
    ExitStatus status = TesselSession::statusFor(load.outcome, load.verdict);
    if (Interruption::requested())
        status = ExitStatus::Interrupted;
    else if (status == ExitStatus::NoModule && !load.moduleFound)
        PortReason::sayWhyNoModule();
    const bool ended = !load.cancelled && status != ExitStatus::Interrupted;
    const QString banner =
        ok ? QString(Tessel::Texts::BannerOk) : QString(Tessel::Texts::BannerFail);

    if (line.json()) {
        Tessel::ScriptResult result = load.script;
        if (load.outcome != Records::RunOutcome::Complete && result.error.isEmpty())
            result.error = load.error;
        QJsonObject record = session.record(QStringLiteral("test"), status, result, load.recordId);
        // An unfinished test shows no banner.
        record.insert(QStringLiteral("banner"), ended ? QJsonValue(banner) : QJsonValue());
        if (!load.sku.isEmpty())
            record.insert(QStringLiteral("sku"), load.sku);
        JsonOutput::print(record);
    } else if (ended) {
        TextOutput::outLine(banner);
    }
    return session.exitStatus(status);
}

} // namespace Holvar
