#pragma once

namespace Link {
class SerialPort;
}

namespace Ostrel {

// The upgrade tool knows COM1 to COM8: it scans them and lists them in the port selector.
inline constexpr int HighestUsbPort = 8;

// The upgrade tool's search for the module, FindUsbPort: COM1 to COM8 in turn, on top of
// the link's discovery. Returns the number for UsbPort, or 0 when none answered.
int FindUsbPort(Link::SerialPort &port);

} // namespace Ostrel
