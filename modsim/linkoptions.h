#pragma once

#include "modsim/moduleoptions.h"

#include <optional>
#include <string>

namespace Modsim {

// One character on a line of 9600 baud with a start bit, 8 data bits and 2 stop bits.
inline constexpr double kCharacterSeconds = 11.0 / 9600.0;

// Everything about one simulated device: where it appears, the module behind it, and
// how the line between them behaves.
struct LinkOptions
{
    // The symbolic link that points at the pseudo-terminal.
    std::string path;
    ModuleOptions module;

    // Bytes take one character time each way, as on the real line.
    bool paced = false;
    // Extra time between the end of a frame and the first byte of its answer.
    double replyDelaySeconds = 0;
    // Idle line after every answer byte; with it each byte is written on its own.
    double byteGapSeconds = 0;
    // Close the device, as if unplugged, once this many frames have been taken (50 ms
    // after the answer to the last one has left, so that the tool can read it).
    std::optional<int> hangupAfterFrames;
    // Line noise between commands: these bytes are sent this long after every answer,
    // unless the tool sends something first (then they are dropped for that answer).
    std::string strayBytes;
    double strayDelaySeconds = 0.2;
    // Where each byte and line event is recorded; empty: no log.
    std::string logPath;
};

} // namespace Modsim
