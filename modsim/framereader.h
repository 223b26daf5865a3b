#pragma once

#include "bytes.h"

#include <optional>

namespace modsim {

// Which program runs in the module decides the frame lengths: the register firmware's
// read frame has 7 bytes, the boot loader's 6.
enum class Grammar { RegisterFirmware, BootLoader };

// Cuts the received byte stream into frames. A frame is "*", a command character and
// a fixed number of argument bytes for that command; there is no terminator, so a
// frame ends only with its last byte, never with silence. Bytes that cannot start a
// frame are dropped, and so is a "*" followed by an unknown command character.
class FrameReader
{
public:
    // Takes the next received byte; returns the frame it completes, if it completes one.
    std::optional<Bytes> take(std::uint8_t byte, Grammar grammar);

    // Length of the frame that starts with "*" and this command; 0 for no such frame.
    static int frameLength(std::uint8_t command, Grammar grammar);

private:
    Bytes m_partial;
    int m_expected = 0;
};

} // namespace modsim
