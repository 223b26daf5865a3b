/*
 * Finds the module and opens its port, at start-up through load or on a rescan through scanPort,
 * and keeps the lines that say why no port is open. Both store FindComPort's port number and
 * identification in the window state and return at once when the port's run is cancelled. A found
 * port goes through reportFound. A failed scan fills m_problem and shows the failure in the
 * command box at start-up, or in the result box on a rescan.
 */
#include "tessel/core/moduleconnection.h"

#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tessel/core/findcomport.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"

namespace Tessel {

void ModuleConnection::reportFound()
{
    m_display.setStatus(Texts::PortFoundOn + QString::number(m_state.ComPort));
    m_display.replaceScript(QString());
    // A port that cannot be opened now (unplugged since the probe, taken by another
    // program) stays closed; every operation then reports the closed port itself.
    m_problem.clear();
    if (!Link::OpenComPort(m_port, m_state.ComPort))
        m_problem.append(m_port.errorString());
}

void ModuleConnection::load()
{
    m_state.CurrentFile.clear();
    m_display.setStatus(Texts::ScanningAtStart);
    m_state.ComPort = FindComPort(m_port, m_display, &m_state.ModuleIdentification);
    if (m_port.run().isCancelled())
        return;
    if (m_state.ComPort != 0) {
        reportFound();
        return;
    }
    m_problem = {QString(Texts::FailedAtStart).trimmed(), QString(Texts::CheckPower).trimmed()};
    m_display.replaceScript(Texts::FailedAtStart + Texts::LineEnd);
    m_display.appendScript(Texts::CheckPower + Texts::LineEnd);
    m_display.setStatus(Texts::NotConnected);
}

void ModuleConnection::scanPort()
{
    m_display.replaceScript(QString());
    m_display.alignScriptLeft();
    m_display.setStatus(Texts::ScanningFromMenu);
    // The probe reads text; once the scan is over the port is switched to binary input, with
    // pending events processed after each switch.
    m_port.setInputMode(Link::SerialPort::comInputModeText);
    Link::processPendingEvents();
    m_state.ComPort = FindComPort(m_port, m_display, &m_state.ModuleIdentification);
    if (m_port.run().isCancelled())
        return;
    m_port.setInputMode(Link::SerialPort::comInputModeBinary);
    Link::processPendingEvents();
    if (m_state.ComPort != 0) {
        reportFound();
        return;
    }
    // The command box keeps the asterisks of the ports tried.
    m_problem = {QString(Texts::FailedOnScan).trimmed(), QString(Texts::CheckPower).trimmed()};
    m_display.replaceLog(Texts::FailedOnScan + Texts::LineEnd);
    m_display.appendLog(Texts::CheckPower + Texts::LineEnd);
    m_display.setStatus(Texts::NotConnected);
}

QString ModuleConnection::deviceName() const
{
    return m_port.deviceName();
}

} // namespace Tessel
