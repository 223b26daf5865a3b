#include "findusbport.h"

#include "discovery.h"

int FindUsbPort(SerialPort &port)
{
    return discoverModule(port, HighestUsbPort, nullptr);
}
