#include "holvar/portprobe.h"

#include "holvar/holvartexts.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/portlock.h"
#include "link/portmap.h"
#include "link/serialport.h"

#include <QFileInfo>

namespace Holvar {

namespace {
// The answer as it came, one character a byte, without the line end that closes it; the
// control characters in it are shown as escapes where it is printed.
QString answerText(const QByteArray &bytes)
{
    QByteArray line = bytes;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}
} // namespace

PortProbe PortProbe::look(int com, bool probe, const Link::Cancellation &run)
{
    PortProbe result;
    result.com = com;
    result.device = Link::PortMap::deviceFor(com);
    if (result.device.isEmpty())
        return result;
    const QFileInfo info(result.device);
    // A device path names a file; elsewhere (COMn on Windows) only opening tells.
    if (result.device.startsWith(u'/')) {
        if (!info.exists())
            return result;
        if (!info.isReadable() || !info.isWritable()) {
            result.state = State::NotPermitted;
            return result;
        }
    }

    Link::SerialPort port(run);
    port.setCommPort(com);
    if (!port.setPortOpen(true)) {
        result.state = State::Held;
        result.error = port.errorString();
        result.holder = Link::portLockHolder(result.device);
        return result;
    }
    result.state = State::Present;
    if (probe) {
        // The discovery's own probe and reply window, for this one port, and the whole
        // identification line for the operator.
        result.probed = true;
        QByteArray received;
        result.answered = Link::probeModule(port, &received, Link::ProbeUntil::LineEnd);
        result.identification = answerText(received);
        // The device went while it was probed (a cable pulled): say so, not "present".
        if (port.connectionWasLost()) {
            result.state = State::Lost;
            result.error = port.errorString();
        }
    }
    port.setPortOpen(false);
    return result;
}

QString PortProbe::stateText() const
{
    switch (state) {
    case State::Absent:
        return HolvarText::Absent;
    case State::Present:
        return HolvarText::Present;
    case State::Held:
        return HolvarText::Held;
    case State::NotPermitted:
        return HolvarText::NotPermitted;
    case State::Lost:
        return HolvarText::LostState;
    }
    return QString();
}

} // namespace Holvar
