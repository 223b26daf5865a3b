/*
 * Runs the manufacturing test station's loads: chooseFile and EnterTestMode fix the configuration
 * file and the test layout, and loadModule carries out one load from end to end. A load passes
 * through loadAndJudge, then runLoad (scan, read the configuration, reset the module, run its
 * script), then explainFailure and showVerdict, and finally reportLoadEnd tells the run observer
 * how it ended. The load's state is kept in m_result, which each load resets, and in the window
 * state's port, file and validation flag. Cancellation is checked after each long step, and a
 * cancelled load gets no verdict banner and no record error.
 */
#include "tessel/core/manufacturingtest.h"

#include "link/cancellation.h"
#include "records/recordstexts.h"
#include "tessel/core/configreader.h"
#include "tessel/core/moduleconnection.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/runverdict.h"
#include "tessel/core/scriptinterpreter.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"

#include <algorithm>

namespace Tessel {

void ManufacturingTest::chooseFile()
{
    // Cleared before the dialog, so even a dismissed dialog clears the previous load's validation
    // failure.
    m_state.ValidationFailed = false;
    const QString path = m_display.askOpenFileName(Texts::OpenTitle, Texts::ConfigFilter);
    if (path.isEmpty())
        return;
    EnterTestMode(path);
}

void ManufacturingTest::EnterTestMode(const QString &path)
{
    m_state.TestConfigFile = path;
    m_state.testMode = true;
    m_display.showValidationError(false);
    ErrorBlock(BannerState::Test);
    m_display.replaceLog(QString());
    m_display.showTestLayout(path);
    // A plain grey field until the first load.
    m_display.setBannerVisible(true);
    m_display.setBannerCaption(QString());
}

void ManufacturingTest::ErrorBlock(BannerState state)
{
    // Every state re-enables the load button, even a value outside the four; loadAndJudge disables
    // it again right after setting the Test banner.
    m_display.setLoadEnabled(true);
    switch (state) {
    case BannerState::Ready:
        m_display.setBanner(Texts::BannerReady, {0, 0, 255}, {0, 255, 255});
        break;
    case BannerState::Test:
        m_display.setBanner(Texts::BannerTest, {0, 0, 0}, {192, 192, 192});
        break;
    case BannerState::Ok:
        m_display.setBanner(Texts::BannerOk, {0, 192, 0}, {192, 255, 192});
        break;
    case BannerState::Fail:
        m_display.setBanner(Texts::BannerFail, {255, 0, 0}, {255, 128, 128});
        break;
    default:
        break;
    }
}

void ManufacturingTest::appendLine(const QString &line)
{
    appendResultLine(m_display, line);
}

LoadResult ManufacturingTest::loadModule()
{
    // Nothing from an earlier load carries over; the journal is begun here and begun again once a
    // module's port is found.
    m_result = {};
    m_operations.journal().begin();
    const QString role = QStringLiteral("configuration");
    // With bytes set, the record carries the configuration as those bytes; otherwise it carries
    // only the file's path.
    if (m_configurationBytes)
        m_observer.runStartedWithInputs(
            Records::Kind::Test,
            {Records::InputFile::fromBytes(role, m_state.TestConfigFile, *m_configurationBytes)});
    else
        m_observer.runStarted(Records::Kind::Test, {{role, m_state.TestConfigFile}});
    loadAndJudge();
    reportLoadEnd();
    return m_result;
}

// Always returns false, so runLoad can return the call directly; the banner is set from the judged
// verdict before the line that says why is appended.
bool ManufacturingTest::stopped(const QString &line, const QString &error)
{
    m_result.error = error;
    showVerdict();
    if (!line.isEmpty())
        appendLine(line);
    return false;
}

void ManufacturingTest::showVerdict()
{
    const Judgement judged = judgeLoad(m_result);
    m_result.outcome = judged.outcome;
    m_result.verdict = judged.verdict;
    ErrorBlock(judged.verdict == Records::Verdict::Pass ? BannerState::Ok : BannerState::Fail);
}

void ManufacturingTest::reportLoadEnd()
{
    // The load is judged again here with the cancelled flag set, because a load stopped by
    // cancellation never reached showVerdict.
    m_result.cancelled = m_run.isCancelled();
    const Judgement judged = judgeLoad(m_result);
    m_result.outcome = judged.outcome;
    m_result.verdict = judged.verdict;
    if (m_result.cancelled)
        m_result.error.clear();
    const QString why =
        m_observer.runEnded(Records::recordOutcome(judged.outcome), judged.verdict, m_result.error);
    m_result.recordId = m_observer.recordId();
    // The record id is kept even for a cancelled load, but its storage error is neither kept nor
    // shown.
    if (m_result.cancelled)
        return;
    m_result.recordError = why;
    if (why.isEmpty())
        return;
    // A handler, when set, takes the place of the message box.
    if (m_recordNotStored)
        m_recordNotStored(why);
    else
        m_display.showMessage(Records::RecordsTexts::NotStored.arg(why), MessageKind::Failed);
}

void ManufacturingTest::loadAndJudge()
{
    m_state.ValidationFailed = false;
    m_display.showValidationError(false);
    ErrorBlock(BannerState::Test);
    // A second press cannot start a second load until the banner is set again.
    m_display.setLoadEnabled(false);
    // The log is replaced, so each load starts with only the scanning line.
    m_display.replaceLog(Texts::ScanningForTest + Texts::LineEnd);
    // When runLoad returns false, either stopped has already set the banner or the load was
    // cancelled and the banner stays on Test.
    if (!runLoad())
        return;
    explainFailure();
    showVerdict();
}

void ManufacturingTest::explainFailure()
{
    // The banner takes the verdict alone; these lines tell the operator what kept the
    // module from proving its configuration (a firmware image or a file with foreign
    // line ends picked by mistake, a cable pulled, a register that never answered).
    const ScriptResult &run = m_result.script;
    if (m_state.ValidationFailed)
        appendLine(Texts::ValidationFailure);
    if (run.writesNotSent > 0)
        appendLine(Texts::RegisterWriteFailure);
    if (run.unrecognisedLines > 0)
        appendLine(Texts::UnrecognisedConfiguration);
    // Example: 3 rejected lines with 1 unrecognised adds the refused line; 1 rejected with 1
    // unrecognised does not.
    if (run.rejected.size() > run.unrecognisedLines)
        appendLine(Texts::RefusedConfiguration);
    // A V line without a reply is a validation failure already.
    if (std::any_of(run.checks.cbegin(), run.checks.cend(), [](const RegisterCheck &c) {
            return c.command == u'R' && c.outcome == RegisterCheck::Outcome::NoReply;
        }))
        appendLine(Texts::RegisterNotAnswered);
    if (run.deviceLost)
        appendLine(Texts::ModuleLostDuringTest);
    if (run.registerLinesDone == 0)
        appendLine(Texts::NothingWrittenOrValidated);
}

bool ManufacturingTest::runLoad()
{
    m_connection.scanPort();
    // A cancelled scan returns without calling stopped, so no verdict or failure line is added.
    if (m_run.isCancelled())
        return false;
    m_result.comPort = m_state.ComPort;
    // The scan has written its own failure lines.
    if (m_state.ComPort == 0)
        return stopped(QString(), m_connection.problem());
    m_result.moduleFound = true;
    // The scan closed the port it held: a module unplugged before this load, whose loss is
    // told while the scan waits, is not the module under test.
    m_operations.journal().begin();
    m_result.device = m_connection.deviceName();
    // The number as a signed decimal with a blank in the sign position.
    m_observer.moduleFound(QStringLiteral("COM%1").arg(m_state.ComPort), m_connection.deviceName(),
                           m_state.ModuleIdentification);
    // The caption, a blank, then the port number: port 3 ends the line with " 3".
    appendLine(Texts::PortLocatedAt + u' ' + QString::number(m_state.ComPort));
    appendLine(Texts::ReadingConfiguration);

    // Bytes that were set win; with none and no file chosen, the load fails as if the file could
    // not be opened; otherwise the file is read afresh.
    const ConfigReader::Outcome read =
        m_configurationBytes               ? m_reader.readBytes(*m_configurationBytes)
        : m_state.TestConfigFile.isEmpty() ? ConfigReader::Outcome::CannotOpen
                                           : m_reader.InputTextbox1(m_state.TestConfigFile);
    if (read == ConfigReader::Outcome::CannotOpen)
        return stopped(Texts::BadOrMissingConfiguration,
                       QString(Texts::BadOrMissingConfiguration).trimmed());
    // The configuration's script as read into the command box, run from this copy.
    const QString script = m_reader.script();
    // A file that opens but yields no script counts as a bad configuration, not a missing one.
    if (script.isEmpty())
        return stopped(Texts::BadConfiguration, QString(Texts::BadConfiguration).trimmed());
    m_result.configurationRead = true;
    reportSku(script);
    appendLine(Texts::ConfigurationRead);
    appendLine(Texts::ResetingModule);
    m_operations.GoResetModule();
    if (m_run.isCancelled())
        return false;
    appendLine(Texts::WritingConfiguration);
    m_result.script = m_interpreter.ExecuteScript(script);
    if (m_run.isCancelled())
        return false;
    m_result.error = m_result.script.error;
    if (m_result.error.isEmpty() && !m_result.script.rejected.isEmpty()) {
        const RejectedLine &first = m_result.script.rejected.first();
        m_result.error =
            QStringLiteral("script line %1: %2").arg(first.line).arg(first.reason.trimmed());
    }
    // An empty line ends the script's output in the log before the closing line.
    m_display.appendLog(Texts::LineEnd);
    appendLine(Texts::ConfigurationLoaded);
    return true;
}

void ManufacturingTest::reportSku(const QString &script)
{
    // The callback returns true to pass over every other line and false once the SKU is taken.
    forEachScriptLine(script, [this](QStringView line) {
        if (scriptCommand(line) != ScriptCommand::Sku)
            return true;
        // The SKU is what follows the "$", trimmed: "$ AB-12 " gives "AB-12".
        m_result.sku = line.mid(1).trimmed().toString();
        m_observer.skuRead(m_result.sku);
        return false;
    });
}

} // namespace Tessel
