/*
 * Turns a PortProbe into one phrase saying why no module was reached on that port, and prints that
 * phrase for every port of the map that has a device. whyNoModule settles the cases that never
 * opened first, so a missing device, a permission problem, a holder or an open error each get
 * their own words. Only a port that opened falls through to the probe's outcome.
 */
#include "holvar/portreason.h"

#include "holvar/holvartexts.h"
#include "holvar/portprobe.h"
#include "holvar/textoutput.h"
#include "link/cancellation.h"
#include "link/portmap.h"

namespace Holvar::PortReason {

QString whyNoModule(const PortProbe &port)
{
    QString why;
    switch (port.state) {
    case PortProbe::State::Absent:
        return HolvarText::NoDevice;
    case PortProbe::State::NotPermitted:
        return QString(HolvarText::DialoutHint).arg(port.device);
    case PortProbe::State::Held:
        if (!port.holder.isEmpty())
            return QString(HolvarText::InUseBy).arg(port.holder);
        // A held port whose lock names no holder takes the Lost wording: the state's text, with
        // the open error in parentheses when there is one.
        [[fallthrough]];
    case PortProbe::State::Lost:
        why = port.stateText();
        if (!port.error.isEmpty())
            why += QLatin1String(" (") + port.error + u')';
        return why;
    case PortProbe::State::Present:
        break;
    }
    if (!port.probed)
        return HolvarText::OpensNoAnswer;
    if (port.identification.isEmpty())
        return HolvarText::NoAnswer;
    return QString(HolvarText::AnsweredNotAModule).arg(TextOutput::excerpt(port.identification));
}

void sayWhyNoModule()
{
    const Link::Cancellation look;
    for (int com = 1; com <= Link::PortMap::HighestPort; ++com) {
        if (Link::PortMap::deviceFor(com).isEmpty())
            continue; // no port at all
        // No probe is sent, so a port that opens always ends as OpensNoAnswer.
        const PortProbe port = PortProbe::look(com, false, look);
        TextOutput::problem(
            QStringLiteral("COM%1 (%2): %3").arg(com).arg(port.device, whyNoModule(port)));
    }
}

} // namespace Holvar::PortReason
