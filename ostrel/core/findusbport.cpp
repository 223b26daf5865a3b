#include "ostrel/core/findusbport.h"

#include "link/discovery.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/upgradeconsole.h"

int FindUsbPort(SerialPort &port, UpgradeConsole &console)
{
    const int found = discoverModule(port, HighestUsbPort, nullptr);
    if (found != 0)
        console.setSelectorText(OstrelText::UsbOnPort + OstrelText::PortItemPrefix +
                                QString::number(found));
    return found;
}
