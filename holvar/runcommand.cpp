/*
 * Runs the "run" command. It parses the port, JSON, serial, operator and strict options, reads and
 * checks the script file, connects to the module through a TesselSession, executes the script, and
 * ends a run record. Every exit goes through report(), which finishes the session, prints the JSON
 * record under --json and passes the status through session.exitStatus. A run record is begun only
 * after the file passes its check, and each later exit ends it before reporting. Interruption is
 * checked after each long step.
 */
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

namespace Holvar {

ExitStatus runCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("run"), HolvarText::RunDescription);
    line.addPortOption();
    line.addJsonOption();
    line.addSerialOption();
    line.addOperatorOption();
    line.parser().addOption({QStringLiteral("strict"), HolvarText::StrictOption});
    line.parser().addPositionalArgument(QStringLiteral("FILE"),
                                        QStringLiteral("script or .cfg file"));
    // Exactly one positional FILE; parse yields a status only when the command must end at that
    // point.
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

    // Under --json the session logs only into the record, so standard output carries just the JSON
    // that report prints.
    TesselSession session(line.json() ? TesselSession::LogTo::RecordOnly
                                      : TesselSession::LogTo::Output);
    session.setNamedPort(line.port());
    Tessel::ScriptResult result;
    QString recordId;
    // result and recordId are captured by reference, so the JSON shows whatever the run reached:
    // an empty result before execution, and the record id only once the record has ended.
    const auto report = [&](ExitStatus status) {
        session.finish();
        if (line.json())
            JsonOutput::print(session.record(QStringLiteral("run"), status, result, recordId));
        return session.exitStatus(status);
    };
    // The run's record ends before the report, so that a record not stored is said on
    // standard error after the run's own lines and counts in the status.
    const auto endRecord = [&](Records::Outcome outcome, const QString &error) {
        const QString why = session.utility().endRunRecord(outcome, error);
        recordId = session.utility().runRecordId();
        if (!why.isEmpty())
            session.recordNotStored(why);
    };

    // The file first, read once and checked whole: a bad file costs no search for the
    // module, sends nothing and leaves no record.
    const auto input = ScriptFile::read(file, session.utility());
    // A signal while the file is read ends the reading: the run was interrupted, the file
    // is not at fault.
    if (Interruption::requested())
        return report(ExitStatus::Interrupted);
    if (!input)
        return report(ExitStatus::BadInput);
    ExitStatus status = ScriptFile::check(
        *input, session.utility(), line.parser().isSet(QStringLiteral("strict")), &result.rejected);
    if (Interruption::requested())
        return report(ExitStatus::Interrupted);
    if (status != ExitStatus::Success) {
        TextOutput::problem(QString(HolvarText::ScriptRefused).arg(InputFiles::shownName(file)));
        return report(status);
    }
    // The serial is handed to the utility before the record begins.
    session.utility().setUnitSerial(serial);
    session.utility().beginRunRecord(InputFiles::shownName(file), input->bytes);
    status = session.connect();
    if (Interruption::requested()) {
        endRecord(Records::Outcome::Cancelled, QString());
        return report(ExitStatus::Interrupted);
    }
    if (status != ExitStatus::Success) {
        PortReason::sayWhyNoModule();
        endRecord(Records::Outcome::NoModule, session.connectError());
        return report(status);
    }

    session.utility().recordRunModule();
    session.locateMessagesIn(InputFiles::shownName(file), ScriptFile::isConfiguration(file));
    result = session.utility().execute(input->script);
    session.finish();
    // Unlike the early exits, the record here ends from the script result itself. A record that
    // could not be stored is still said before the interruption check.
    const QString why = session.utility().endRunRecord(result);
    recordId = session.utility().runRecordId();
    if (!why.isEmpty())
        session.recordNotStored(why);
    if (Interruption::requested())
        return report(ExitStatus::Interrupted);
    // The result's status goes through session.exitStatus in report, as on every other exit.
    return report(TesselSession::statusFor(result));
}

} // namespace Holvar
