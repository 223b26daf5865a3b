#include "ostrel/core/toolstartup.h"

#include "link/cancellation.h"
#include "ostrel/core/findusbport.h"
#include "ostrel/core/ostreltexts.h"
#include "link/serialport.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/upgradeconsole.h"
#include "link/wait.h"

#include <QDir>

StartUp::StartUp(SerialPort &port, UpgradeConsole &console, ToolState &state)
    : m_port(port), m_console(console), m_state(state)
{}

void StartUp::formLoad()
{
    using namespace OstrelText;
    m_console.setCaption(Caption);
    m_console.setPictureVisible(UpgradeConsole::Picture::Pass, false);
    for (int n = 1; n <= HighestUsbPort; ++n)
        m_console.addSelectorItem(PortItemPrefix + QString::number(n));
    m_console.setSelectorText(QString());
    m_state.UsbPort = 0;
    m_console.setMessageAlignment(UpgradeConsole::Alignment::Centre);
    m_console.setMessageFontSize(MessageFontPoints);
    m_console.setMessageText(Welcome + CrLf);
    m_console.appendMessageText(ToThe + CrLf);
    m_console.appendMessageText(ToolName + CrLf + CrLf + CrLf);
    m_console.repaintMessage();
}

bool StartUp::Main()
{
    using namespace OstrelText;
    // Taken once: the file dialog may change the current directory later.
    const QDir startDirectory = QDir::current();
    m_state.BurnImagePath = startDirectory.filePath(BurnImageName);
    m_state.ZeroImagePath = startDirectory.filePath(ZeroImageName);

    formLoad();
    m_console.showWindow();
    m_console.setUpdateButtonEnabled(false);

    m_state.UsbPort = qint16(FindUsbPort(m_port, m_console));
    if (m_port.run().isCancelled())
        return false;

    if (m_state.UsbPort != 0) {
        m_console.appendMessageText(PortFound + QString::number(m_state.UsbPort) + CrLf);
    } else {
        m_console.appendMessageText(ConnectCable + CrLf);
        m_console.appendMessageText(SelectPort + CrLf);
        m_console.appendMessageText(InSelectorAbove + CrLf);
        m_console.repaintMessage();
        m_console.setSelectorText(SetUsbPort);
        m_console.repaintSelector();
        waitForPortChoice();
        if (m_port.run().isCancelled())
            return false;
    }

    m_console.setUpdateButtonEnabled(true);
    m_console.focusUpdateButton();
    return true;
}

void StartUp::waitForPortChoice()
{
    m_choosingPort = true;
    // Sleeps on the event queue rather than spinning: every key or pick wakes it, and the
    // wait returns when the run ends. No time limit: the operator may take as long as
    // they like.
    while (m_state.UsbPort == 0 && !m_port.run().isCancelled()) {
        waitUntil(60, m_port.run(), [this] {
            selectorEdited();
            return m_state.UsbPort != 0;
        });
    }
    m_choosingPort = false;
}

void StartUp::selectorEdited()
{
    if (m_choosingPort && m_state.UsbPort == 0)
        m_state.UsbPort = qint16(portFromSelectorText(m_console.selectorText()));
}

void StartUp::selectorClicked()
{
    m_console.setSelectorText(OstrelText::UsbOnPort + m_console.selectorText());
}

int StartUp::portFromSelectorText(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    return (last >= u'1' && last <= u'9') ? last.unicode() - u'0' : 0;
}
