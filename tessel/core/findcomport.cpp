#include "findcomport.h"

#include "discovery.h"
#include "serialport.h"
#include "texts.h"
#include "workbench.h"

namespace {
// Every port the tools speak of.
constexpr int HighestScannedPort = 16;
} // namespace

int FindComPort(SerialPort &port, Workbench &bench)
{
    port.setInputMode(SerialPort::comInputModeText);
    if (port.PortOpen() || port.connectionWasLost())
        port.setPortOpen(false);
    bench.setCommandText(QString());
    return discoverModule(port, HighestScannedPort,
                          [&bench](int) { bench.appendCommandText(Texts::PortTried); });
}
