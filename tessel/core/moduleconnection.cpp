#include "tessel/core/moduleconnection.h"

#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tessel/core/findcomport.h"
#include "tessel/core/texts.h"
#include "tessel/core/windowstate.h"
#include "tessel/core/workbench.h"

void ModuleConnection::reportFound()
{
    m_bench.setStatusText(Texts::PortFoundOn + QString::number(m_state.ComPort));
    m_bench.setCommandText(QString());
    // A port that cannot be opened now (unplugged since the probe, taken by another
    // program) stays closed; every operation then reports the closed port itself.
    m_problem.clear();
    if (!OpenComPort(m_port, m_state.ComPort))
        m_problem.append(m_port.errorString());
}

void ModuleConnection::load()
{
    m_state.CurrentFile.clear();
    m_bench.setStatusText(Texts::ScanningAtStart);
    m_state.ComPort = FindComPort(m_port, m_bench, &m_state.ModuleIdentification);
    if (m_port.run().isCancelled())
        return;
    if (m_state.ComPort != 0) {
        reportFound();
        return;
    }
    m_problem = {QString(Texts::FailedAtStart).trimmed(), QString(Texts::CheckPower).trimmed()};
    m_bench.setCommandText(Texts::FailedAtStart + Texts::LineEnd);
    m_bench.appendCommandText(Texts::CheckPower + Texts::LineEnd);
    m_bench.setStatusText(Texts::NotConnected);
}

void ModuleConnection::scanPort()
{
    m_bench.setCommandText(QString());
    m_bench.setCommandLeftAligned();
    m_bench.setStatusText(Texts::ScanningFromMenu);
    m_port.setInputMode(SerialPort::comInputModeText);
    processPendingEvents();
    m_state.ComPort = FindComPort(m_port, m_bench, &m_state.ModuleIdentification);
    if (m_port.run().isCancelled())
        return;
    m_port.setInputMode(SerialPort::comInputModeBinary);
    processPendingEvents();
    if (m_state.ComPort != 0) {
        reportFound();
        return;
    }
    // The command box keeps the asterisks of the ports tried.
    m_problem = {QString(Texts::FailedOnScan).trimmed(), QString(Texts::CheckPower).trimmed()};
    m_bench.setResultText(Texts::FailedOnScan + Texts::LineEnd);
    m_bench.appendResultText(Texts::CheckPower + Texts::LineEnd);
    m_bench.setStatusText(Texts::NotConnected);
}

QString ModuleConnection::deviceName() const
{
    return m_port.deviceName();
}
