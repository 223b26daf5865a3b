/*
 * Finds the module on the COM ports and opens the chosen port for work. probeModule sends the
 * probe and gathers the answer into the caller's buffer until the identification shows or a byte
 * cap is hit. discoverModule opens, probes and closes each port in turn, keeping one buffer for
 * the whole scan.
 */
#include "link/discovery.h"

#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>

namespace Link {

Q_LOGGING_CATEGORY(lcDiscovery, "holvar.link.discovery", QtWarningMsg)

bool probeModule(SerialPort &port, QByteArray *received, ProbeUntil until)
{
    QElapsedTimer clock;
    clock.start();
    port.Output(ProbeCommand());
    // A device that floods the line is given no more than an identification's worth: the
    // rest stays in the port and goes with it.
    const qsizetype before = received->size();
    // take reads only the room left under ProbeMostBytes, counted from the buffer's size at entry,
    // so text from earlier ports does not use up this probe's budget; with 250 bytes already
    // taken, it asks for 6. It returns false once no room is left, and sets the input length back
    // to 0 so later reads take everything.
    const auto take = [&port, received, before] {
        const qsizetype room = ProbeMostBytes - (received->size() - before);
        if (room <= 0)
            return false;
        port.setInputLen(int(room));
        *received += port.Input();
        port.setInputLen(0);
        return true;
    };
    bool full = false;
    // The wait ends early either when the identification is in the buffer or when the cap is
    // reached; full records which.
    const bool answered = waitUntil(ProbeReplySeconds, port.run(), [&] {
        full = !take();
        return full || received->contains(ModuleIdentification);
    });
    const bool found = answered && received->contains(ModuleIdentification);
    // The line-end wait gets what remains of the second, but at least 50 ms, and it is skipped
    // when the cap was hit.
    if (found && until == ProbeUntil::LineEnd && !full) {
        constexpr double RestSeconds = 0.05;
        const double left = ProbeReplySeconds - clock.elapsed() / 1000.0;
        waitUntil(std::max(left, RestSeconds), port.run(),
                  [&] { return !take() || received->endsWith('\n'); });
    }
    return found;
}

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
        const bool found = probeModule(port, &received);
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
    // The settling wait happens even when the open failed.
    WaitSeconds(1, port.run());
    return opened;
}

} // namespace Link
