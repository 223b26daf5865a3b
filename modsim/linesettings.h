#pragma once

#include "modsim/lineformat.h"

#include <termios.h>

namespace Modsim {

// A terminal's line settings: how the tool that holds the device sends its characters.
LineFormat lineFormatOf(const termios &settings);

} // namespace Modsim
