#pragma once

class QString;

namespace Link {
class SerialPort;
}

namespace Tessel {

class RegisterDisplay;

// The register utility's search for the module, FindComPort: COM1 to COM16 in turn, on
// top of the link's discovery. It first sets text input, closes the port if it is open
// and clears the command box; one asterisk goes to the command box for every port tried,
// including ports that fail to open. Returns the port number, or 0 when none answered;
// identification, when given, receives the text the module answered the probe with.
int FindComPort(Link::SerialPort &port, RegisterDisplay &display,
                QString *identification = nullptr);

} // namespace Tessel
