/*
 * Builds the register session's parts and sends every menu command and button through one gate
 * that will not start an operation while another runs or after the run has ended. The port,
 * display, window state and journal are held by value and handed by reference to the owned
 * helpers, so all of them share one port, one validation flag and one journal. Operations with a
 * typed result call the journal's begin first and read its result at the end. Their result is
 * preset to Cancelled and comes back unchanged when the gate refuses. The run-record methods
 * forward to the recorder, which also hears each check and each log line as they happen.
 */
#include "tessel/core/registerutility.h"

#include "tessel/core/configreader.h"
#include "tessel/core/configwriter.h"
#include "tessel/core/filemenu.h"
#include "tessel/core/manufacturingtest.h"
#include "tessel/core/moduleconnection.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/scriptgenerators.h"
#include "tessel/core/scriptinterpreter.h"
#include "tessel/core/texts.h"

#include <QCoreApplication>

namespace Tessel {

// Members are built in their declaration order, which this list follows. Each helper comes after
// everything it takes by reference: the operations after the context and the state, the file menu
// after the writer and reader, the manufacturing test after the connection, interpreter and
// recorder. Reordering the header's members would hand out references to objects not yet built.
RegisterUtility::RegisterUtility(Questions &questions, const Link::Cancellation &run,
                                 QObject *parent)
    : QObject(parent), m_run(run), m_display(questions, run), m_port(run),
      m_loadRecorder(std::make_unique<Records::RunRecorder>(
          QStringLiteral("tessel"), QCoreApplication::applicationVersion())),
      m_context(std::make_unique<RegisterContext>(m_display)),
      m_operations(std::make_unique<RegisterOperations>(m_display, m_port, *m_context,
                                                        m_state.ValidationFailed)),
      m_interpreter(std::make_unique<ScriptInterpreter>(m_display, *m_operations, run)),
      m_writer(std::make_unique<ConfigWriter>(m_display, *m_context, *m_operations, run)),
      m_reader(std::make_unique<ConfigReader>(m_display)),
      m_fileMenu(std::make_unique<FileMenu>(m_display, *m_context, m_state, *m_writer, *m_reader)),
      m_connection(std::make_unique<ModuleConnection>(m_display, m_port, m_state)),
      m_manufacturingTest(
          std::make_unique<ManufacturingTest>(m_display, m_state, *m_connection, *m_reader,
                                              *m_operations, *m_interpreter, run, *m_loadRecorder)),
      m_generators(std::make_unique<ScriptGenerators>(m_display, m_port, *m_context))
{
    // Context, operations and generators all report into the one journal, so the result read from
    // it covers the whole operation, whichever of them did the work.
    m_context->setJournal(m_journal);
    m_operations->setJournal(m_journal);
    m_generators->setJournal(m_journal);
    // Each check added to the journal reaches the recorder at once, before the operation ends.
    m_journal.setObserver(*m_loadRecorder);
    // The log reaches the record as it is written, so a run that is killed keeps it.
    m_display.setLogObserver(*m_loadRecorder);
    // A vanished device is handled here even while an operation is waiting on the module.
    connect(&m_port, &Link::SerialPort::connectionLost, this, &RegisterUtility::onConnectionLost);
}

RegisterUtility::~RegisterUtility() = default;

QString RegisterUtility::controllerText() const
{
    return m_context->controller();
}

QString RegisterUtility::specialFunctionText() const
{
    return m_context->specialFunction();
}

void RegisterUtility::setControllerText(const QString &text)
{
    // The same path as the operator's edit of the controller box, so the change is shown back in
    // the box.
    m_context->setText(RegisterContext::ControllerBox, text);
}

void RegisterUtility::setSpecialFunctionText(const QString &text)
{
    m_context->setText(RegisterContext::SpecialFunctionBox, text);
}

void RegisterUtility::setRecordStoredHandler(std::function<void()> handler)
{
    m_loadRecorder->setStoredHandler(std::move(handler));
}

void RegisterUtility::setRecordNotStoredHandler(std::function<void(const QString &why)> handler)
{
    m_manufacturingTest->setRecordNotStoredHandler(std::move(handler));
}

void RegisterUtility::runExclusive(const std::function<void()> &operation)
{
    // m_busy is the only guard. Window events keep being handled while an operation waits on the
    // module, so a second click re-enters here and returns without running anything.
    if (m_busy || m_run.isCancelled())
        return;
    // Set before the operation starts, so any nested request made during the wait sees it.
    m_busy = true;
    m_display.setBusy(true);
    operation();
    m_busy = false;
    // Cleared only after the operation returns, so the window re-enables its controls when the
    // work is really finished.
    m_display.setBusy(false);
    // A run that ended meanwhile lets the module go as soon as its operation has unwound.
    if (m_run.isCancelled())
        m_port.setPortOpen(false);
}

void RegisterUtility::onConnectionLost(const QString &reason)
{
    // Later reads and writes report the closed port like any other; S&can Port finds
    // the module again once it is back.
    m_journal.deviceLost(reason);
    // The status names the port that was lost, filled in from CommPort.
    m_display.setStatus(QString(Texts::ConnectionLost).arg(m_port.CommPort()));
    emit connectionLost(reason);
}

void RegisterUtility::load()
{
    runExclusive([this] { m_connection->load(); });
}

void RegisterUtility::scanPort()
{
    runExclusive([this] { m_connection->scanPort(); });
}

void RegisterUtility::fileNew()
{
    runExclusive([this] { m_fileMenu->fileNew(); });
}

void RegisterUtility::fileOpen()
{
    runExclusive([this] { m_fileMenu->fileOpen(); });
}

void RegisterUtility::fileClose()
{
    runExclusive([this] { m_fileMenu->fileClose(); });
}

void RegisterUtility::fileSave(const QString &script)
{
    // Capturing the script by reference works because runExclusive calls the lambda before this
    // method returns.
    runExclusive([&] { m_fileMenu->fileSave(script); });
}

void RegisterUtility::fileSaveAs(const QString &script)
{
    runExclusive([&] { m_fileMenu->fileSaveAs(script); });
}

void RegisterUtility::manufacturingTest()
{
    runExclusive([this] { m_manufacturingTest->chooseFile(); });
}

ScriptResult RegisterUtility::readModuleRegisters()
{
    // If the gate refuses, the caller gets this preset Cancelled result, because no dump ran.
    ScriptResult result;
    result.outcome = Records::RunOutcome::Cancelled;
    result.cancelled = true;
    runExclusive([this, &result] {
        m_journal.begin();
        m_generators->DumpModuleRegisters();
        // Passing isCancelled lets judgeScript report Cancelled with no verdict when the run ended
        // during the dump.
        result = m_journal.result(m_run.isCancelled());
    });
    return result;
}

void RegisterUtility::generateValidation(const QString &script)
{
    runExclusive([&] { m_generators->GenerateValidation(script); });
}

void RegisterUtility::enterSkuNumber(const QString &script)
{
    runExclusive([&] { m_generators->EnterSkuNumber(script); });
}

ScriptResult RegisterUtility::execute(const QString &script)
{
    // An EXECUTE that could not start (another operation waits, the run has ended) did
    // nothing; it says so as a cancelled run.
    ScriptResult result;
    result.outcome = Records::RunOutcome::Cancelled;
    result.cancelled = true;
    runExclusive([&] {
        // The journal, the log, the validation flag and the error button are all reset, so a V
        // failure from an earlier run cannot leak into this one.
        m_journal.begin();
        m_display.replaceLog(QString());
        m_state.ValidationFailed = false;
        m_display.showValidationError(false);
        // The result comes from the interpreter itself, not from the journal.
        result = m_interpreter->ExecuteScript(script);
    });
    return result;
}

void RegisterUtility::resetAmplifier()
{
    runExclusive([this] {
        m_operations->GoResetModule();
        m_display.replaceLog(QString());
    });
}

void RegisterUtility::clearCommand()
{
    runExclusive([this] {
        m_display.replaceScript(QString());
        m_display.replaceLog(QString());
    });
}

void RegisterUtility::saveSettings()
{
    runExclusive([this] {
        // No and Cancel both leave the module's settings unsaved.
        if (m_display.askYesNoCancel(Texts::AreYouSure) != Questions::Answer::Yes)
            return;
        m_display.appendLog(Texts::SavingToEeprom + Texts::LineEnd);
        m_operations->GoSaveSettings();
    });
}

void RegisterUtility::validationErrorClicked()
{
    // Hiding the button starts nothing, so it works during a run too.
    m_display.showValidationError(false);
}

LoadResult RegisterUtility::loadModule()
{
    LoadResult result;
    result.outcome = Records::RunOutcome::Cancelled;
    result.cancelled = true;
    // A refused gate returns the preset Cancelled load.
    runExclusive([this, &result] { result = m_manufacturingTest->loadModule(); });
    return result;
}

void RegisterUtility::setFrontEnd(const QString &name)
{
    m_loadRecorder->setFrontEnd(name);
}

ConfigReader::Outcome RegisterUtility::openConfiguration(const QString &path)
{
    // A refused gate makes the caller see NoFileNamed, as if no file had been named.
    ConfigReader::Outcome outcome = ConfigReader::Outcome::NoFileNamed;
    runExclusive([&] { outcome = m_fileMenu->openFile(path); });
    return outcome;
}

ConfigReader::Outcome RegisterUtility::readConfiguration(const QByteArray &bytes)
{
    ConfigReader::Outcome outcome = ConfigReader::Outcome::NoFileNamed;
    runExclusive([&] { outcome = m_reader->readBytes(bytes); });
    return outcome;
}

QString RegisterUtility::configurationScript() const
{
    return m_reader->script();
}

QList<int> RegisterUtility::configurationFileLines() const
{
    return m_reader->fileLines();
}

QString RegisterUtility::configurationError() const
{
    return m_reader->openError();
}

SaveResult RegisterUtility::saveConfiguration(const QString &path, const QString &script)
{
    // A refused gate returns the default: not written, with no rejected lines.
    SaveResult result;
    runExclusive([&] {
        m_journal.begin();
        // A line kept as a comment would make the file other than the script given.
        result = m_fileMenu->saveFile(path, script, ConfigWriter::RejectedLines::NothingWritten);
    });
    return result;
}

void RegisterUtility::enterTestMode(const QString &path, const std::optional<QByteArray> &bytes)
{
    runExclusive([&] {
        // Each test mode starts with the validation flag clear.
        m_state.ValidationFailed = false;
        m_manufacturingTest->EnterTestMode(path);
        // The bytes are handed over after EnterTestMode, so every later load takes the
        // configuration from them.
        m_manufacturingTest->setConfigurationBytes(bytes);
    });
}

QStringList RegisterUtility::connectionProblem() const
{
    return m_connection->problemLines();
}

void RegisterUtility::setUnitSerial(const QString &serial)
{
    m_loadRecorder->setSerial(serial);
}

void RegisterUtility::beginRunRecord(const QString &scriptPath)
{
    m_loadRecorder->runStarted(Records::Kind::Run, {{QStringLiteral("configuration"), scriptPath}});
}

void RegisterUtility::beginRunRecord(const QString &name, const QByteArray &bytes)
{
    m_loadRecorder->runStartedWithInputs(
        Records::Kind::Run,
        {Records::InputFile::fromBytes(QStringLiteral("configuration"), name, bytes)});
}

QString RegisterUtility::runRecordId() const
{
    return m_loadRecorder->recordId();
}

void RegisterUtility::recordRunModule()
{
    // ComPort 0 means no module answered, and then nothing is recorded. Port 3, for example, is
    // recorded as "COM3".
    if (m_state.ComPort != 0)
        m_loadRecorder->moduleFound(QStringLiteral("COM%1").arg(m_state.ComPort),
                                    m_connection->deviceName(), m_state.ModuleIdentification);
}

QString RegisterUtility::endRunRecord(const ScriptResult &result)
{
    // The module is recorded before the record is closed, so a module found during the run is kept
    // in it.
    recordRunModule();
    return m_loadRecorder->runEnded(Records::recordOutcome(result.outcome), result.verdict,
                                    result.error);
}

QString RegisterUtility::endRunRecord(Records::Outcome outcome, const QString &error)
{
    recordRunModule();
    // A run that never reached its script judged nothing.
    return m_loadRecorder->runEnded(outcome, Records::Verdict::None, error);
}

} // namespace Tessel
