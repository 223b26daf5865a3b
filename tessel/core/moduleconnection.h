#pragma once

#include <QString>
#include <QStringList>

namespace Link {
class SerialPort;
}

namespace Tessel {

class RegisterDisplay;
struct WindowState;

// Finding the module and opening its port: at start-up (the main window's load) and
// again from S&can Port or the manufacturing test's load button.
class ModuleConnection
{
public:
    ModuleConnection(RegisterDisplay &display, Link::SerialPort &port, WindowState &state)
        : m_display(display), m_port(port), m_state(state)
    {}

    // Start-up: scans COM1 to COM16 and opens the module's port, or says none answered
    // in the command box.
    void load();

    // S&can Port: closes the port, scans again, and opens the module's port or says in
    // the result box that none answered. The command box loses its script either way.
    void scanPort();

    // The device of the module's port, as the port map names it.
    QString deviceName() const;

    // Why the last scan left no open port, in the words it showed; empty when one is open.
    QStringList problemLines() const { return m_problem; }
    QString problem() const { return m_problem.join(u' '); }

private:
    void reportFound();

    RegisterDisplay &m_display;
    Link::SerialPort &m_port;
    WindowState &m_state;
    QStringList m_problem;
};

} // namespace Tessel
