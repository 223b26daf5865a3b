#pragma once

#include "serialport.h"

#include <QObject>
#include <QString>

class Workbench;

// The register utility's logic: everything the main window's buttons and menus do.
// It owns the one serial port and the main window's state (ComPort, CurrentFile,
// ValidationFailed, TestConfigFile); the window forwards its events here and shows
// what the logic writes through the Workbench interface.
//
// While an operation waits on the module, window events keep being handled; a second
// operation asked for meanwhile is ignored (and the window disables its controls
// through Workbench::setBusy).
class RegisterUtility : public QObject
{
    Q_OBJECT

public:
    explicit RegisterUtility(Workbench &bench, QObject *parent = nullptr);
    ~RegisterUtility() override;

    SerialPort &port() { return m_port; }

    // Main window state.
    int ComPort() const { return m_comPort; }
    QString CurrentFile() const { return m_currentFile; }
    bool ValidationFailed() const { return m_validationFailed; }
    QString TestConfigFile() const { return m_testConfigFile; }
    bool inTestMode() const { return m_testMode; }

    // True while an operation runs (it may be waiting on the module).
    bool busy() const { return m_busy; }

    // Start-up: the main window's load handler (scan the ports, open the module's).
    void load();

    // Menu commands.
    void scanPort();            // S&can Port
    void fileNew();             // File > New (Ctrl+N)
    void fileOpen();            // File > Open...
    void fileClose();           // File > Close
    void fileSave();            // File > Save
    void fileSaveAs();          // File > Save As...
    void manufacturingTest();   // Manufacturing Test
    void readModuleRegisters(); // Generate Configuration > Read Module Registers
    void generateValidation();  // Generate Configuration > Generate Validation
    void enterSkuNumber();      // Generate Configuration > Enter SKU Number

    // Buttons.
    void execute();                // EXECUTE (Command2)
    void resetAmplifier();         // RESET Amplifier (Command1)
    void clearCommand();           // CLEAR Command (Command4)
    void saveSettings();           // SAVE Settings (Command3)
    void validationErrorClicked(); // Validation Error Found (Command6)
    void loadModule();             // LOAD Module (Command5), manufacturing test mode

    // The program is ending (Exit or the close box), possibly in the middle of an
    // operation: every wait returns at once, no further frame is sent, and the running
    // operation unwinds without touching the window again.
    void shutdown();

signals:
    // The port's device vanished while open; the window may tell the operator.
    void connectionLost(const QString &reason);

private:
    Workbench &m_bench;
    SerialPort m_port;
    int m_comPort = 0;
    QString m_currentFile;
    bool m_validationFailed = false;
    QString m_testConfigFile;
    bool m_testMode = false;
    bool m_busy = false;
};
