#include "holvar/portreason.h"

#include "link/cancellation.h"
#include "holvar/holvartexts.h"
#include "link/portmap.h"
#include "holvar/portprobe.h"
#include "holvar/textoutput.h"

namespace PortReason {

void sayWhyNoModule()
{
    const Cancellation look;
    for (int com = 1; com <= PortMap::HighestPort; ++com) {
        if (PortMap::deviceFor(com).isEmpty())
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

} // namespace PortReason
