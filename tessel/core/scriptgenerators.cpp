#include "tessel/core/scriptgenerators.h"

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "tessel/core/hexfields.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"

#include <optional>

namespace Tessel {

namespace {
// The header lines carry the boxes' text as typed, widened or cut to two characters.
QString headerLine(QLatin1String command, const QString &boxText)
{
    const QString widened = QLatin1String("00") + boxText;
    QString line(command);
    return line.append(rightmost(widened, 2)).append(Texts::LineEnd);
}
} // namespace

bool ScriptGenerators::isSkippedInDump(int address)
{
    // Registers the module must never be asked for.
    switch (address) {
    case 0x00B9:
    case 0x00BF:
    case 0x00C5:
    case 0x00CB:
    case 0x011D:
    case 0x011E:
        return true;
    default:
        return false;
    }
}

void ScriptGenerators::DumpModuleRegisters()
{
    m_display.replaceScript(headerLine(QLatin1String("C "), m_context.controller()) +
                            headerLine(QLatin1String("S "), m_context.specialFunction()));
    m_display.setProgressVisible(true);
    m_display.setProgressValue(0);
    m_display.setProgressMaximum(HighestDumpAddress);
    if (!m_context.CheckRegisterContext()) {
        if (m_journal)
            m_journal->reject(Texts::InvalidBaseAddress);
        m_display.showMessage(Texts::InvalidBaseAddress, MessageKind::Refused);
    } else if (m_port.PortOpen()) {
        readRegistersIntoScript();
    } else {
        if (m_journal)
            m_journal->portClosed();
        appendResultLine(m_display, Texts::PortNotOpen);
    }
    m_display.setProgressVisible(false);
}

void ScriptGenerators::readRegistersIntoScript()
{
    // The context is checked once, before the reads.
    const quint8 controller = m_context.controllerByte();
    const quint8 specialFunction = m_context.specialFunctionByte();
    // A read is shown and journaled once the next frame is on its way: the module then
    // takes a whole exchange to answer, and the program's own work on the last answer no
    // longer stands between that answer and the next frame.
    std::optional<DumpRead> unreported;
    const auto reportUnreported = [this, &unreported] {
        if (unreported)
            reportDumpRead(*unreported);
        unreported.reset();
    };
    for (int address = 0; address <= HighestDumpAddress; ++address) {
        if (m_port.run().isCancelled())
            break;
        if (!m_port.PortOpen()) {
            // The device went away during the dump: say so once instead of waiting out
            // a reply window for every register left.
            reportUnreported();
            if (m_journal)
                m_journal->portClosed();
            appendResultLine(m_display, Texts::PortNotOpen);
            return;
        }
        m_port.Input(); // drop whatever came late for the previous register
        if (isSkippedInDump(address)) {
            reportUnreported();
            m_display.setProgressValue(address);
            continue;
        }
        m_port.Output(Link::ReadCommand(controller, specialFunction, quint16(address)));
        reportUnreported();
        m_display.setProgressValue(address);
        unreported = DumpRead{address, Link::readRegisterAnswer(m_port, DumpReplyWindowSeconds)};
    }
    reportUnreported();
}

void ScriptGenerators::reportDumpRead(const DumpRead &read)
{
    const QString addressText = fixedWidthHex(QString::number(read.address, 16).toUpper(), 4);
    if (m_journal) {
        RegisterCheck check;
        check.command = u'R';
        check.context = m_context.name();
        check.address = addressText;
        if (!read.value.isEmpty())
            check.read = read.value;
        check.outcome =
            read.value.isEmpty() ? RegisterCheck::Outcome::NoReply : RegisterCheck::Outcome::Read;
        m_display.reportCheck(m_journal->addCheck(std::move(check)));
    }
    if (read.value.isEmpty()) {
        appendResultLine(m_display, Texts::NoReply);
        return;
    }
    m_display.appendScript(QLatin1String("W ") + addressText + QLatin1String(", ") + read.value +
                           Texts::LineEnd);
}

void ScriptGenerators::GenerateValidation(const QString &script)
{
    QString block;
    forEachScriptLine(script, [&](QStringView rawLine) {
        const QString line = withoutControlCharacters(rawLine);
        const ScriptCommand command = scriptCommand(line);
        if (command == ScriptCommand::SetSpecialFunction ||
            command == ScriptCommand::SetController) {
            // Copied, not run: the boxes stay as they are for the W lines below.
            block.append(line).append(Texts::LineEnd);
        } else if (command == ScriptCommand::Write) {
            const RegisterOperand operand = m_context.SplitField(line);
            if (operand.valid)
                block.append(QLatin1String("V ") + operand.address + u',' + operand.data);
            else
                block.append(QLatin1String("* ") + line);
            block.append(Texts::LineEnd);
        }
        return true;
    });
    m_display.replaceScript(script + Texts::LineEnd + block);
    // The field parser's log lines about rejected W lines do not stay.
    m_display.replaceLog(QString());
}

void ScriptGenerators::EnterSkuNumber(const QString &script)
{
    const QString answer = m_display.askText(Texts::SkuTitle, Texts::SkuPrompt);
    m_display.replaceScript(u'$' + answer + Texts::LineEnd + script);
}

} // namespace Tessel
