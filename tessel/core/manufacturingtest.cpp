#include "tessel/core/manufacturingtest.h"

#include "link/cancellation.h"
#include "records/recordstexts.h"
#include "tessel/core/configreader.h"
#include "tessel/core/moduleconnection.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/scriptinterpreter.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"

namespace Tessel {

void ManufacturingTest::chooseFile()
{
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
    m_display.setLoadEnabled(true);
    m_banner = state;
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
    m_scriptRan = false;
    m_result = {};
    m_operations.journal().begin();
    m_observer.runStarted(Records::Kind::Test,
                          {{QStringLiteral("configuration"), m_state.TestConfigFile}});
    loadAndJudge();
    reportLoadEnd();
    return m_result;
}

bool ManufacturingTest::stopped(Records::RunOutcome outcome, const QString &error)
{
    m_result.outcome = outcome;
    m_result.error = error;
    return false;
}

void ManufacturingTest::reportLoadEnd()
{
    using Records::Verdict;
    if (m_run.isCancelled()) {
        m_result.outcome = Records::RunOutcome::Cancelled;
        m_result.verdict = Verdict::None;
        m_observer.runEnded(Records::Outcome::Aborted, Verdict::None, QString());
        m_result.recordId = m_observer.recordId();
        return;
    }
    m_result.verdict = m_banner == BannerState::Ok     ? Verdict::Pass
                       : m_banner == BannerState::Fail ? Verdict::Fail
                                                       : Verdict::None;
    // A load that stopped before its script ran ended in an error, whatever stopped it.
    const Records::Outcome outcome =
        m_scriptRan ? Records::recordOutcome(m_result.outcome) : Records::Outcome::Error;
    const QString why = m_observer.runEnded(outcome, m_result.verdict, m_result.error);
    m_result.recordId = m_observer.recordId();
    m_result.recordError = why;
    if (why.isEmpty())
        return;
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
    m_display.replaceLog(Texts::ScanningForTest + Texts::LineEnd);
    if (!runLoad())
        return;
    const ScriptResult &run = m_result.script;
    // OK only when the module was actually written or checked, every W line reached it
    // and the script held nothing the interpreter did not understand (a firmware image
    // or a file with foreign line ends picked by mistake).
    bool failed = false;
    if (m_state.ValidationFailed) {
        failed = true;
        appendLine(Texts::ValidationFailure);
    }
    if (run.writesNotSent > 0) {
        failed = true;
        appendLine(Texts::RegisterWriteFailure);
    }
    if (run.unrecognisedLines > 0) {
        failed = true;
        appendLine(Texts::UnrecognisedConfiguration);
    }
    if (run.registerLinesDone == 0) {
        failed = true;
        appendLine(Texts::NothingWrittenOrValidated);
    }
    ErrorBlock(failed ? BannerState::Fail : BannerState::Ok);
}

bool ManufacturingTest::runLoad()
{
    m_connection.scanPort();
    if (m_run.isCancelled())
        return false;
    m_result.comPort = m_state.ComPort;
    if (m_state.ComPort == 0) {
        ErrorBlock(BannerState::Fail);
        return stopped(Records::RunOutcome::NoModule, m_connection.problem());
    }
    m_result.device = m_connection.deviceName();
    // The number as a signed decimal with a blank in the sign position.
    m_observer.moduleFound(QStringLiteral("COM%1").arg(m_state.ComPort), m_connection.deviceName(),
                           m_state.ModuleIdentification);
    appendLine(Texts::PortLocatedAt + u' ' + QString::number(m_state.ComPort));
    appendLine(Texts::ReadingConfiguration);

    if (m_state.TestConfigFile.isEmpty() ||
        m_reader.InputTextbox1(m_state.TestConfigFile) == ConfigReader::Outcome::CannotOpen) {
        ErrorBlock(BannerState::Fail);
        appendLine(Texts::BadOrMissingConfiguration);
        return stopped(Records::RunOutcome::BadInput,
                       QString(Texts::BadOrMissingConfiguration).trimmed());
    }
    // The configuration's script as read into the command box, run from this copy.
    const QString script = m_reader.script();
    if (script.isEmpty()) {
        ErrorBlock(BannerState::Fail);
        appendLine(Texts::BadConfiguration);
        return stopped(Records::RunOutcome::BadInput, QString(Texts::BadConfiguration).trimmed());
    }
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
    m_scriptRan = true;
    // A module lost on the way, or a configuration the interpreter refused, say how the
    // load ended; a failed check alone is what the verdict says.
    if (m_result.script.outcome != Records::RunOutcome::Complete) {
        m_result.outcome = m_result.script.outcome;
        m_result.error = m_result.script.error;
    }
    m_display.appendLog(Texts::LineEnd);
    appendLine(Texts::ConfigurationLoaded);
    return true;
}

void ManufacturingTest::reportSku(const QString &script)
{
    forEachScriptLine(script, [this](QStringView line) {
        if (scriptCommand(line) != ScriptCommand::Sku)
            return true;
        m_result.sku = line.mid(1).trimmed().toString();
        m_observer.skuRead(m_result.sku);
        return false;
    });
}

} // namespace Tessel
