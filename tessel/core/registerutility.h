#pragma once

#include "link/cancellation.h"
#include "link/serialport.h"
#include "records/record.h"
#include "records/runrecorder.h"
#include "tessel/core/configreader.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/runresult.h"
#include "tessel/core/windowstate.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Tessel {

class ConfigWriter;
class FileMenu;
class ManufacturingTest;
class ModuleConnection;
class Questions;
class RegisterContext;
class RegisterOperations;
class ScriptGenerators;
class ScriptInterpreter;

// The register utility's session: everything the main window's buttons and menus do.
// It owns its state: the one serial port, the register context, the validation state and
// the main window's variables (ComPort, CurrentFile, ValidationFailed, TestConfigFile).
// A front end hands it the operator's input (the command box's script with the operation
// that takes it, an edit of a context box), draws what its display() tells, and answers
// its modal questions; the session never reads anything back from a front end.
//
// While an operation waits on the module, window events keep being handled; a second
// operation asked for meanwhile is ignored (and the display says the session is busy, so
// that a window disables its controls).
//
// The front end owns the run and ends it (Exit or the close box, Ctrl+C), possibly in
// the middle of an operation: every wait returns at once, no further frame is sent, the
// running operation unwinds telling nothing more and releases the port, and no
// operation starts any more.
class RegisterUtility : public QObject
{
    Q_OBJECT

public:
    RegisterUtility(Questions &questions, const Link::Cancellation &run, QObject *parent = nullptr);
    ~RegisterUtility() override;

    Link::SerialPort &port() { return m_port; }
    // What the session shows, as typed events for its front ends; quiet once the run
    // has ended.
    RegisterDisplay &display() { return m_display; }

    // The register context (Text3, Text4). Setting it is the operator's edit of a box
    // (or the command line's choice), shown back in the boxes.
    QString controllerText() const;
    QString specialFunctionText() const;
    void setControllerText(const QString &text);
    void setSpecialFunctionText(const QString &text);

    // Main window state.
    int ComPort() const { return m_state.ComPort; }
    QString CurrentFile() const { return m_state.CurrentFile; }
    bool ValidationFailed() const { return m_state.ValidationFailed; }
    QString TestConfigFile() const { return m_state.TestConfigFile; }
    bool inTestMode() const { return m_state.testMode; }

    // Says that a manufacturing test load's station record could not be stored; a message
    // box until set.
    void setRecordNotStoredHandler(std::function<void(const QString &why)> handler);
    // Called after each manufacturing test load whose station record was stored.
    void setRecordStoredHandler(std::function<void()> handler);

    // True while an operation runs (it may be waiting on the module).
    bool busy() const { return m_busy; }

    // Start-up: the main window's load handler (scan the ports, open the module's).
    void load();

    // Menu commands.
    void scanPort();  // S&can Port
    void fileNew();   // File > New (Ctrl+N)
    void fileOpen();  // File > Open...
    void fileClose(); // File > Close
    // The operations that take the command box's script are handed it as it stands.
    void fileSave(const QString &script);   // File > Save
    void fileSaveAs(const QString &script); // File > Save As...
    void manufacturingTest();               // Manufacturing Test
    ScriptResult readModuleRegisters();     // Generate Configuration > Read Module Registers
    void generateValidation(const QString &script); // Generate Configuration > Generate Validation
    void enterSkuNumber(const QString &script);     // Generate Configuration > Enter SKU Number

    // Buttons.
    ScriptResult execute(const QString &script); // EXECUTE (Command2)
    void resetAmplifier();                       // RESET Amplifier (Command1)
    void clearCommand();                         // CLEAR Command (Command4)
    void saveSettings();                         // SAVE Settings (Command3)
    void validationErrorClicked();               // Validation Error Found (Command6)
    LoadResult loadModule();                     // LOAD Module (Command5), manufacturing test mode

    // For the command line; the window uses none of these.
    // The front end that drives this logic when it is not the window (holvar): the
    // station records name it beside the tool's version.
    void setFrontEnd(const QString &name);
    // File > Open without its dialog: the configuration into the command box.
    ConfigReader::Outcome openConfiguration(const QString &path);
    // File > Open of a configuration already read (holvar reads its input once).
    ConfigReader::Outcome readConfiguration(const QByteArray &bytes);
    // The script the last configuration read put into the command box.
    QString configurationScript() const;
    // For each line of that script, the file line it came from.
    QList<int> configurationFileLines() const;
    // Why the last configuration could not be opened.
    QString configurationError() const;
    // File > Save As without its dialog, except that a line the writer cannot take leaves
    // the file unwritten (the result names it); a file that cannot be written shows its
    // message.
    SaveResult saveConfiguration(const QString &path, const QString &script);
    // Manufacturing Test without its dialog. With bytes, every load takes the
    // configuration from them (holvar read the file once) in place of reading the file.
    void enterTestMode(const QString &path, const std::optional<QByteArray> &bytes = {});
    // The script line being run, 1 for the first; 0 when no script runs.
    int currentLine() const { return m_journal.line(); }
    // What the last operation did, as far as it has gone (convert, diff).
    ScriptResult lastResult() const { return m_journal.result(m_run.isCancelled()); }
    // The problem the last scan met, in its own words; empty when the port is open.
    QStringList connectionProblem() const;
    // The unit serial that the records of the following loads and runs carry.
    void setUnitSerial(const QString &serial);
    // A station record of kind run around a script run (EXECUTE in the window keeps
    // none): begun before the module is searched for, ended after the run with the module
    // found and the session's log as its log. The end returns why the record could not be
    // stored, or an empty text.
    void beginRunRecord(const QString &scriptPath);
    // The same for a script already read: the record names it and takes its bytes' digest.
    void beginRunRecord(const QString &name, const QByteArray &bytes);
    // The module found for the run's record, as soon as it is known: a run cut short
    // keeps it.
    void recordRunModule();
    QString endRunRecord(const ScriptResult &result);
    QString endRunRecord(Records::Outcome outcome, const QString &error);
    // The id of the last run record begun; empty when none.
    QString runRecordId() const;

signals:
    // The port's device vanished while open; the window may tell the operator.
    void connectionLost(const QString &reason);

private:
    // Runs one operation unless another is running (it may be waiting on the module)
    // or the run has ended; the window disables its controls meanwhile.
    void runExclusive(const std::function<void()> &operation);
    void onConnectionLost(const QString &reason);

    const Link::Cancellation &m_run;
    RegisterDisplay m_display;
    Link::SerialPort m_port;
    WindowState m_state;
    bool m_busy = false;
    // What the operation in progress did, for its typed result.
    RunJournal m_journal;

    // Keeps a station record of each manufacturing test load.
    std::unique_ptr<Records::RunRecorder> m_loadRecorder;
    std::unique_ptr<RegisterContext> m_context;
    std::unique_ptr<RegisterOperations> m_operations;
    std::unique_ptr<ScriptInterpreter> m_interpreter;
    std::unique_ptr<ConfigWriter> m_writer;
    std::unique_ptr<ConfigReader> m_reader;
    std::unique_ptr<FileMenu> m_fileMenu;
    std::unique_ptr<ModuleConnection> m_connection;
    std::unique_ptr<ManufacturingTest> m_manufacturingTest;
    std::unique_ptr<ScriptGenerators> m_generators;
};

} // namespace Tessel
