/*
 * Carries out each register command against the module over the serial port: R, W and V lines, C
 * and S lines, reset and save. The register context supplies the two frame bytes and the name each
 * check is recorded under. The journal, its own until another is set, records every check and
 * refusal, and the display gets the result lines, messages and progress bar. Reads and writes
 * first clear pending input and then send a frame built by Link; reads pass ReplyWindowSeconds as
 * the reply window, and writes wait WriteSettleSeconds. A failed validation sets the caller's
 * flag, which this code never clears.
 */
#include "tessel/core/registeroperations.h"

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tessel/core/hexfields.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/texts.h"

namespace Tessel {

namespace {
// Reset fills 40 steps of 0.1 s, about four seconds; save fills 40 steps of 0.05 s, about two
// seconds, on a bar of 80.
constexpr int ResetSteps = 40;
constexpr double ResetStepSeconds = 0.1;
constexpr int SaveSteps = 40;
constexpr double SaveStepSeconds = 0.05;
// The save's bar has twice the steps it fills, so it never shows more than half full.
constexpr int SaveProgressMaximum = 80;

// The save frame carries the controller box as one byte: hexadecimal digits worth 00 to
// FF. Anything else would send the save to some other controller's address.
bool readsAsOneByte(QStringView text, quint8 &byte)
{
    bool ok = false;
    // Empty or non-hexadecimal text fails the conversion; "1FF" converts to 0x1FF and is refused
    // for exceeding 0xFF.
    const qulonglong value = NormalizeHex(text).toULongLong(&ok, 16);
    if (!ok || value > 0xFF)
        return false;
    byte = quint8(value);
    return true;
}
} // namespace

RegisterOperations::RegisterOperations(RegisterDisplay &display, Link::SerialPort &port,
                                       RegisterContext &context, bool &validationFailed)
    : m_display(display), m_port(port), m_context(context), m_validationFailed(validationFailed)
{}

void RegisterOperations::reportCheck(QChar command, const QString &address, const QString &expected,
                                     const std::optional<QString> &read,
                                     RegisterCheck::Outcome outcome)
{
    RegisterCheck check;
    check.command = command;
    check.context = m_context.name();
    check.address = address;
    check.expected = expected;
    check.read = read;
    check.outcome = outcome;
    // The display is handed what the journal returns from addCheck, so front ends see the check as
    // the journal recorded it.
    m_display.reportCheck(m_journal->addCheck(std::move(check)));
}

void RegisterOperations::refuse(const QString &message)
{
    m_journal->reject(message);
    m_display.showMessage(message, MessageKind::Refused);
}

// Unlike refuse, this passes the rejected text to rejectCommand along with the message.
void RegisterOperations::refuseCommand(const QString &message, QStringView rejected)
{
    m_journal->reject(message);
    rejectCommand(m_display, message, rejected);
}

bool RegisterOperations::portOpenOrLogged()
{
    if (m_port.PortOpen())
        return true;
    m_journal->portClosed();
    appendResultLine(m_display, Texts::PortNotOpen);
    return false;
}

bool RegisterOperations::portOpenOrShown()
{
    if (m_port.PortOpen())
        return true;
    m_journal->portClosed();
    m_display.showMessage(Texts::PortNotOpened, MessageKind::Failed);
    return false;
}

void RegisterOperations::discardPendingInput()
{
    // The read's result is dropped; the call is made to empty the port, so stale bytes are not
    // taken for the reply to the next frame.
    m_port.Input();
}

QString RegisterOperations::ReadRegister(QStringView address)
{
    if (NormalizeHex(address).isEmpty()) {
        refuseCommand(Texts::InvalidCharRegisterValue, address);
        return {};
    }
    const QString field = fixedWidthHex(address, 4);
    // The context check rewrites the boxes and shows its own message on failure;
    // InvalidBaseAddress is then recorded and shown as well.
    if (!m_context.CheckRegisterContext()) {
        refuse(Texts::InvalidBaseAddress);
        return {};
    }
    if (!portOpenOrLogged())
        return {};
    discardPendingInput();
    m_port.Output(Link::ReadCommand(m_context.controllerByte(), m_context.specialFunctionByte(),
                                    quint16(Link::hexTextValue(field))));
    // An empty answer is taken as no reply and logged; the empty string goes back to the caller.
    const QString value = Link::readRegisterAnswer(m_port, ReplyWindowSeconds);
    if (value.isEmpty())
        appendResultLine(m_display, Texts::NoReply);
    return value;
}

void RegisterOperations::GoReadModule(QStringView txtCommand)
{
    const QString address = NormalizeHex(StripCommandLetter(txtCommand));
    const QString value = ReadRegister(address);
    // Any empty result is reported as NoReply, including when the address or context was refused
    // before a frame went out.
    if (value.isEmpty())
        reportCheck(u'R', fixedWidthHex(address, 4), QString(), std::nullopt,
                    RegisterCheck::Outcome::NoReply);
    else
        reportCheck(u'R', fixedWidthHex(address, 4), QString(), value,
                    RegisterCheck::Outcome::Read);
    if (value.isEmpty())
        return;
    // With context B4/00, address 01FF and answer 123456, the line is ReadLine followed by
    // B4:0001FF 123456.
    appendResultLine(m_display, Texts::ReadLine + m_context.controller() + u':' +
                                    m_context.specialFunction() + fixedWidthHex(address, 4) + u' ' +
                                    value);
}

RegisterOperations::WriteOutcome RegisterOperations::GoWriteModule(QStringView txtCommand)
{
    const RegisterOperand operand = m_context.SplitField(txtCommand);
    // SplitField has already shown its message, so only the check is recorded here.
    if (!operand.valid) {
        reportCheck(u'W', operand.address, operand.data, std::nullopt,
                    RegisterCheck::Outcome::Error);
        return WriteOutcome::Refused;
    }
    if (!portOpenOrLogged()) {
        reportCheck(u'W', operand.address, operand.data, std::nullopt,
                    RegisterCheck::Outcome::Error);
        return WriteOutcome::NotSent;
    }
    discardPendingInput();
    if (!m_port.Output(Link::WriteCommand(
            m_context.controllerByte(), m_context.specialFunctionByte(),
            quint16(Link::hexTextValue(operand.address)), Link::hexTextValue(operand.data)))) {
        // The device went away under the frame: the log must not claim the write.
        appendResultLine(m_display, Texts::WriteNotSent);
        reportCheck(u'W', operand.address, operand.data, std::nullopt,
                    RegisterCheck::Outcome::Error);
        return WriteOutcome::NotSent;
    }
    // The write is recorded and logged only once the settle wait returns.
    Link::WaitSeconds(WriteSettleSeconds, m_port.run());
    reportCheck(u'W', operand.address, operand.data, std::nullopt, RegisterCheck::Outcome::Written);
    appendResultLine(m_display, Texts::WriteLine + m_context.controller() + u':' +
                                    m_context.specialFunction() + operand.address + u' ' +
                                    operand.data);
    return WriteOutcome::Written;
}

bool RegisterOperations::ValidateRegister(QStringView strWork)
{
    // SplitField runs the context check, and ReadRegister runs it again on the already rewritten
    // boxes before sending.
    const RegisterOperand operand = m_context.SplitField(strWork);
    const QString &address = operand.address;
    const QString &data = operand.data;
    // Every failing path shows the validation-error button and sets the caller's flag; a pass
    // leaves both as they were.
    if (!operand.valid) {
        reportCheck(u'V', address, data, std::nullopt, RegisterCheck::Outcome::Error);
        m_display.showValidationError(true);
        m_validationFailed = true;
        return false;
    }
    const QString value = ReadRegister(address);
    if (value.isEmpty()) {
        reportCheck(u'V', address, data, std::nullopt, RegisterCheck::Outcome::NoReply);
        // A module that never answers has not shown it holds the data: that is a
        // failed validation too, or a test would pass a silent module.
        m_display.showValidationError(true);
        m_validationFailed = true;
        return false;
    }
    // This is an exact text comparison of the six-digit answer with the six-digit data field.
    const bool equal = value == data;
    reportCheck(u'V', address, data, value,
                equal ? RegisterCheck::Outcome::Pass : RegisterCheck::Outcome::Fail);
    if (!equal) {
        m_display.showValidationError(true);
        m_validationFailed = true;
    }
    // With B4/00, address 01FF, data 000000 and answer 000001, the line reads ValidateLine, then
    // B4:0001FF,000000  000001, then MismatchMark.
    appendResultLine(m_display, Texts::ValidateLine + m_context.controller() + u':' +
                                    m_context.specialFunction() + address + u',' + data +
                                    QLatin1String("  ") + value +
                                    (equal ? QLatin1String() : Texts::MismatchMark));
    return equal;
}

void RegisterOperations::setContextBox(QStringView txtCommand, const ContextBox &box)
{
    const QString value = NormalizeHex(StripCommandLetter(txtCommand));
    if (value.isEmpty()) {
        refuseCommand(box.invalidCharacter, txtCommand);
        return;
    }
    m_context.setText(box, fixedWidthHex(value, 2));
    // A rejected value stays in the box: later reads and writes fail their context check.
    if (!box.isAllowed(m_context.text(box))) {
        refuseCommand(box.notAllowed, txtCommand);
        return;
    }
    // Only an accepted value is logged: box.changed followed by its two-digit text.
    appendResultLine(m_display, box.changed + m_context.text(box));
}

void RegisterOperations::GoSetController(QStringView txtCommand)
{
    setContextBox(txtCommand, RegisterContext::ControllerBox);
}

void RegisterOperations::GoSetSFR(QStringView txtCommand)
{
    setContextBox(txtCommand, RegisterContext::SpecialFunctionBox);
}

void RegisterOperations::stepProgress(int steps, double stepSeconds)
{
    // Counting starts at 1, so a full run leaves the bar at steps; a cancelled run stops after the
    // wait without moving the bar again.
    for (int step = 1; step <= steps; ++step) {
        Link::WaitSeconds(stepSeconds, m_port.run());
        if (m_port.run().isCancelled())
            return;
        m_display.setProgressValue(step);
    }
}

void RegisterOperations::GoResetModule()
{
    if (!portOpenOrShown())
        return;
    discardPendingInput();
    m_port.Output(Link::ResetCommand());
    m_display.setProgressMaximum(ResetSteps);
    m_display.setProgressValue(0);
    m_display.setProgressVisible(true);
    stepProgress(ResetSteps, ResetStepSeconds);
    // Reset returns the bar to 0 before hiding it; the save only hides it and leaves the value
    // where the steps stopped.
    m_display.setProgressValue(0);
    m_display.setProgressVisible(false);
}

void RegisterOperations::GoSaveSettings()
{
    if (!portOpenOrShown())
        return;
    // Only the controller is checked, as one byte; no context check runs, so a byte outside the
    // allowed controllers is still sent.
    quint8 controller = 0;
    if (!readsAsOneByte(m_context.controller(), controller)) {
        refuse(Texts::SaveControllerNotByte);
        return;
    }
    // Two discard reads in a row, as the save has always made them: the second drops what
    // reached the port while the first ran.
    discardPendingInput();
    discardPendingInput();
    m_port.Output(Link::SaveCommand(controller));
    m_display.setProgressMaximum(SaveProgressMaximum);
    m_display.setProgressValue(0);
    m_display.setProgressVisible(true);
    stepProgress(SaveSteps, SaveStepSeconds);
    m_display.setProgressVisible(false);
}

} // namespace Tessel
