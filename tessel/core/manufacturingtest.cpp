#include "manufacturingtest.h"

#include "cancellation.h"
#include "configreader.h"
#include "moduleconnection.h"
#include "registeroperations.h"
#include "resultlog.h"
#include "scriptinterpreter.h"
#include "texts.h"
#include "windowstate.h"
#include "workbench.h"

void ManufacturingTest::chooseFile()
{
    m_state.ValidationFailed = false;
    const QString path = m_bench.askOpenFileName(Texts::OpenTitle, Texts::ConfigFilter);
    if (path.isEmpty())
        return;
    m_bench.setCommandCaption(path);
    m_bench.setResultCaption(QString());
    EnterTestMode(path);
}

void ManufacturingTest::EnterTestMode(const QString &path)
{
    m_state.TestConfigFile = path;
    m_state.testMode = true;
    m_bench.setValidationButtonVisible(false);
    ErrorBlock(BannerState::Test);
    m_bench.setResultText(QString());
    m_bench.showTestLayout();
    // A plain grey field until the first load.
    m_bench.setBannerVisible(true);
    m_bench.setBannerCaption(QString());
}

void ManufacturingTest::ErrorBlock(BannerState state)
{
    m_bench.setLoadButtonEnabled(true);
    switch (state) {
    case BannerState::Ready:
        m_bench.setBanner(Texts::BannerReady, {0, 0, 255}, {0, 255, 255});
        break;
    case BannerState::Test:
        m_bench.setBanner(Texts::BannerTest, {0, 0, 0}, {192, 192, 192});
        break;
    case BannerState::Ok:
        m_bench.setBanner(Texts::BannerOk, {0, 192, 0}, {192, 255, 192});
        break;
    case BannerState::Fail:
        m_bench.setBanner(Texts::BannerFail, {255, 0, 0}, {255, 128, 128});
        break;
    default:
        break;
    }
}

void ManufacturingTest::appendLine(const QString &line)
{
    appendResultLine(m_bench, line);
}

void ManufacturingTest::loadModule()
{
    m_state.ValidationFailed = false;
    m_bench.setValidationButtonVisible(false);
    ErrorBlock(BannerState::Test);
    // A second press cannot start a second load until the banner is set again.
    m_bench.setLoadButtonEnabled(false);
    m_bench.setResultText(Texts::ScanningForTest + Texts::LineEnd);
    ScriptRun run;
    if (!runLoad(run))
        return;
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

bool ManufacturingTest::runLoad(ScriptRun &run)
{
    m_connection.scanPort();
    if (m_run.isCancelled())
        return false;
    if (m_state.ComPort == 0) {
        ErrorBlock(BannerState::Fail);
        return false;
    }
    // The number as a signed decimal with a blank in the sign position.
    appendLine(Texts::PortLocatedAt + u' ' + QString::number(m_state.ComPort));
    appendLine(Texts::ReadingConfiguration);

    if (m_state.TestConfigFile.isEmpty() ||
        m_reader.InputTextbox1(m_state.TestConfigFile) == ConfigReader::Outcome::CannotOpen) {
        ErrorBlock(BannerState::Fail);
        appendLine(Texts::BadOrMissingConfiguration);
        return false;
    }
    if (m_bench.commandText().isEmpty()) {
        ErrorBlock(BannerState::Fail);
        appendLine(Texts::BadConfiguration);
        return false;
    }
    appendLine(Texts::ConfigurationRead);
    appendLine(Texts::ResetingModule);
    m_operations.GoResetModule();
    if (m_run.isCancelled())
        return false;
    appendLine(Texts::WritingConfiguration);
    run = m_interpreter.ExecuteScript();
    if (m_run.isCancelled())
        return false;
    m_bench.appendResultText(Texts::LineEnd);
    appendLine(Texts::ConfigurationLoaded);
    return true;
}
