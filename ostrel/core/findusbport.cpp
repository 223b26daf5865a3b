#include "ostrel/core/findusbport.h"

#include "link/discovery.h"

int FindUsbPort(SerialPort &port)
{
    return discoverModule(port, HighestUsbPort, nullptr);
}
