#include "link/discovery.h"

#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDiscovery, "holvar.link.discovery", QtWarningMsg)

int discoverModule(SerialPort &port, int highestPort, const std::function<void(int)> &portTried,
                   QString *answer)
{
    if (answer)
        answer->clear();
    QByteArray received; // lives for the whole scan
    for (int n = 1; n <= highestPort; ++n) {
        if (port.run().isCancelled())
            break;
        if (portTried)
            portTried(n);
        if (!port.setCommPort(n) || !port.setPortOpen(true)) {
            qCDebug(lcDiscovery) << "skipped" << n << port.errorString();
            continue;
        }
        port.Output(ProbeCommand());
        const bool found = waitUntil(1.0, port.run(), [&port, &received] {
            received += port.Input();
            return received.contains(ModuleIdentification);
        });
        port.setPortOpen(false);
        if (found) {
            if (answer)
                *answer = QString::fromLatin1(received).trimmed();
            return n;
        }
    }
    return 0;
}

bool OpenComPort(SerialPort &port, int ComPortNumber)
{
    port.setPortOpen(false);
    port.setCommPort(ComPortNumber);
    port.setSettings(QString::fromLatin1(WorkSettings));
    const bool opened = port.setPortOpen(true);
    WaitSeconds(1, port.run());
    return opened;
}
