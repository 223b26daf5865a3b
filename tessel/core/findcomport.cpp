#include "tessel/core/findcomport.h"

#include "link/discovery.h"
#include "link/serialport.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/texts.h"

namespace {
// Every port the tools speak of.
constexpr int HighestScannedPort = 16;
} // namespace

int FindComPort(SerialPort &port, RegisterDisplay &display, QString *identification)
{
    port.setInputMode(SerialPort::comInputModeText);
    if (port.PortOpen() || port.connectionWasLost())
        port.setPortOpen(false);
    display.replaceScript(QString());
    return discoverModule(
        port, HighestScannedPort, [&display](int) { display.appendScript(Texts::PortTried); },
        identification);
}
