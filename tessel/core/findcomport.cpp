/*
 * Readies the port and the command box for a scan, then leaves the probing of each port to the
 * link's discovery, which calls back once per port tried.
 */
#include "tessel/core/findcomport.h"

#include "link/discovery.h"
#include "link/serialport.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/texts.h"

namespace Tessel {

namespace {
// Every port the tools speak of.
constexpr int HighestScannedPort = 16;
} // namespace

int FindComPort(Link::SerialPort &port, RegisterDisplay &display, QString *identification)
{
    port.setInputMode(Link::SerialPort::comInputModeText);
    // A port whose connection was lost is closed as well, so each scan starts from a closed port.
    if (port.PortOpen() || port.connectionWasLost())
        port.setPortOpen(false);
    display.replaceScript(QString());
    return Link::discoverModule(
        port, HighestScannedPort, [&display](int) { display.appendScript(Texts::PortTried); },
        identification);
}

} // namespace Tessel
