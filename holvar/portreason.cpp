#include "holvar/portreason.h"

#include "holvar/holvartexts.h"
#include "holvar/portprobe.h"
#include "holvar/textoutput.h"
#include "link/cancellation.h"
#include "link/portmap.h"

namespace Holvar::PortReason {

void sayWhyNoModule()
{
    const Link::Cancellation look;
    for (int com = 1; com <= Link::PortMap::HighestPort; ++com) {
        if (Link::PortMap::deviceFor(com).isEmpty())
            continue; // no port at all
        const PortProbe port = PortProbe::look(com, false, look);
        QString why;
        switch (port.state) {
        case PortProbe::State::Absent:
            why = HolvarText::NoDevice;
            break;
        case PortProbe::State::NotPermitted:
            why = QString(HolvarText::DialoutHint).arg(port.device);
            break;
        case PortProbe::State::Held:
        case PortProbe::State::Lost:
            why = port.stateText();
            if (!port.error.isEmpty())
                why += QLatin1String(" (") + port.error + u')';
            break;
        case PortProbe::State::Present:
            why = HolvarText::OpensNoAnswer;
            break;
        }
        TextOutput::problem(QStringLiteral("COM%1 (%2): %3").arg(com).arg(port.device, why));
    }
}

} // namespace Holvar::PortReason
