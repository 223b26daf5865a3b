#pragma once

#include <string>
#include <termios.h>

namespace modsim {

// A terminal's line settings in the tools' own notation: baud, parity (n, e, o, m, s),
// data bits, stop bits, for instance "9600,n,8,2".
std::string describeLineSettings(const termios &settings);

} // namespace modsim
