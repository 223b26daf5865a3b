#include "ostrel/core/toolstartup.h"

#include "link/cancellation.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "ostrel/core/findusbport.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/upgradeconsole.h"

#include <QDir>

namespace Ostrel {

StartUp::StartUp(Link::SerialPort &port, UpgradeConsole &console, ToolState &state)
    : m_port(port), m_console(console), m_state(state)
{}

bool StartUp::Main()
{
    using namespace OstrelText;
    // Taken once: the file dialog may change the current directory later.
    const QDir startDirectory = QDir::current();
    m_state.BurnImagePath = startDirectory.filePath(BurnImageName);
    m_state.ZeroImagePath = startDirectory.filePath(ZeroImageName);

    m_console.busy(UpgradeConsole::Activity::StartingUp);
    m_console.log(Welcome + CrLf + ToThe + CrLf + ToolName + CrLf + CrLf + CrLf);

    m_state.UsbPort = qint16(FindUsbPort(m_port));
    if (m_port.run().isCancelled())
        return false;

    if (m_state.UsbPort != 0) {
        m_console.portFound(m_state.UsbPort);
        m_console.log(PortFound + QString::number(m_state.UsbPort) + CrLf);
    } else {
        m_console.log(ConnectCable + CrLf + SelectPort + CrLf + InSelectorAbove + CrLf);
        m_console.portFound(0);
        waitForPortChoice();
        if (m_port.run().isCancelled())
            return false;
    }

    m_console.busy(UpgradeConsole::Activity::Idle);
    return true;
}

void StartUp::waitForPortChoice()
{
    m_choosingPort = true;
    // Sleeps on the event queue rather than spinning: every key or pick wakes it, and the
    // wait returns when the run ends. No time limit: the operator may take as long as
    // they like.
    while (m_state.UsbPort == 0 && !m_port.run().isCancelled()) {
        Link::waitUntil(60, m_port.run(), [this] { return m_state.UsbPort != 0; });
    }
    m_choosingPort = false;
}

void StartUp::selectorEdited(QStringView text)
{
    if (m_choosingPort && m_state.UsbPort == 0)
        m_state.UsbPort = qint16(portFromSelectorText(text));
}

int StartUp::portFromSelectorText(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    return (last >= u'1' && last <= u'9') ? last.unicode() - u'0' : 0;
}

} // namespace Ostrel
