#pragma once

#include "tessel/core/runjournal.h"

#include <QString>
#include <QStringView>

namespace Link {
class SerialPort;
}

namespace Tessel {

class RegisterContext;
struct ContextBox;
class RegisterDisplay;

// What one script line or button does to the module: read, write and validate one
// register, change the controller or special function, reset the module, save its
// registers to EEPROM. Each logs its outcome in the result box or reports why not;
// none stops a script.
class RegisterOperations
{
public:
    RegisterOperations(RegisterDisplay &display, Link::SerialPort &port, RegisterContext &context,
                       bool &validationFailed);

    // One register read; the value as six hex digits, or empty after reporting why.
    // The address text is normalised by the callers.
    QString ReadRegister(QStringView address);

    void GoReadModule(QStringView txtCommand);
    enum class WriteOutcome {
        Written, // the frame went out and the W line was logged
        Refused, // a malformed operand or register context, reported by the field parser
        NotSent  // the port was closed, or the device vanished under the frame
    };
    WriteOutcome GoWriteModule(QStringView txtCommand);
    bool ValidateRegister(QStringView strWork);
    void GoSetController(QStringView txtCommand);
    void GoSetSFR(QStringView txtCommand);
    void GoResetModule();
    void GoSaveSettings();

    // Who keeps account of each check and refusal; a journal of its own until set.
    void setJournal(RunJournal &journal) { m_journal = &journal; }
    RunJournal &journal() { return *m_journal; }
    // Who hears of each W, V and R line as it ran; nobody until set.
    void setObserver(Records::RunObserver &observer) { m_journal->setObserver(observer); }

    // The wait after a write frame, and the single read's reply window, in seconds.
    static constexpr double WriteSettleSeconds = 0.04;
    static constexpr double ReplyWindowSeconds = 0.6;

private:
    // Shared by C and S: normalise into the context, test it, log the change.
    void setContextBox(QStringView txtCommand, const ContextBox &box);
    // A closed port is logged for reads and writes.
    bool portOpenOrLogged();
    // A closed port is a message box for reset and save.
    bool portOpenOrShown();
    void discardPendingInput();
    // Shows and fills the progress bar step by step while the module works.
    void stepProgress(int steps, double stepSeconds);
    void reportCheck(QChar command, const QString &address, const QString &expected,
                     const std::optional<QString> &read, RegisterCheck::Outcome outcome);
    // The modal message, noted as the refusal of the line being run.
    void refuse(const QString &message);
    void refuseCommand(const QString &message, QStringView rejected);

    RegisterDisplay &m_display;
    Link::SerialPort &m_port;
    RegisterContext &m_context;
    bool &m_validationFailed;
    RunJournal m_ownJournal;
    RunJournal *m_journal = &m_ownJournal;
};

} // namespace Tessel
