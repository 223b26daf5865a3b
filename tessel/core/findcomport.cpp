#include "tessel/core/findcomport.h"

#include "link/discovery.h"
#include "link/serialport.h"
#include "tessel/core/texts.h"
#include "tessel/core/workbench.h"

namespace {
// Every port the tools speak of.
constexpr int HighestScannedPort = 16;
} // namespace

int FindComPort(SerialPort &port, Workbench &bench, QString *identification)
{
    port.setInputMode(SerialPort::comInputModeText);
    if (port.PortOpen() || port.connectionWasLost())
        port.setPortOpen(false);
    bench.setCommandText(QString());
    return discoverModule(
        port, HighestScannedPort, [&bench](int) { bench.appendCommandText(Texts::PortTried); },
        identification);
}
