#include "findusbport.h"

#include "discovery.h"
#include "ostreltexts.h"
#include "upgradeconsole.h"

int FindUsbPort(SerialPort &port, UpgradeConsole &console)
{
    const int found = discoverModule(port, HighestUsbPort, nullptr);
    if (found != 0)
        console.setSelectorText(OstrelText::UsbOnPort + OstrelText::PortItemPrefix +
                                QString::number(found));
    return found;
}
