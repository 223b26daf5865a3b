#pragma once

#include "modsim/lineformat.h"

#include <cstdint>
#include <optional>

namespace Modsim {

// The module's serial receiver, set to 9600 baud, 8 data bits, no parity. Given how a
// character was sent, returns what the receiver reads, or nothing when it cannot read
// it at all:
//  - at another baud the bit times do not match and the character is lost;
//  - otherwise the receiver takes the first 8 bits after the start bit as data and
//    the 9th as its stop bit: fewer data bits let the sender's parity and stop bits
//    (and the idle line, which is 1) into the data, and a parity bit of 0 where the
//    stop bit belongs is a framing error, so the character is lost.
// Stop bits beyond the first are idle line to the receiver: one or two read the same.
std::optional<std::uint8_t> receiveCharacter(std::uint8_t sent, const LineFormat &format);

} // namespace Modsim
