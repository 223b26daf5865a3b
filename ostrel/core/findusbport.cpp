/*
 * Hands the port search to Link::discoverModule, capped at HighestUsbPort.
 */
#include "ostrel/core/findusbport.h"

#include "link/discovery.h"

namespace Ostrel {

int FindUsbPort(Link::SerialPort &port)
{
    return Link::discoverModule(port, HighestUsbPort, nullptr);
}

} // namespace Ostrel
