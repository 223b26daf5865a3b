#pragma once

#include "modsim/bytes.h"

#include <optional>
#include <string>

namespace Modsim {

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
    struct Taken
    {
        // The frame this byte completed.
        std::optional<Bytes> frame;
        // Bytes that turned out not to belong to any frame.
        Bytes dropped;
    };

    // Takes the next received byte.
    Taken take(std::uint8_t byte, Grammar grammar);

    // True while a frame has begun and not ended.
    bool inFrame() const { return !m_partial.empty(); }
    // Forgets a frame begun (the module restarts).
    void clear() { m_partial.clear(); }

    // Length of the frame that starts with "*" and this command; 0 for no such frame.
    static int frameLength(std::uint8_t command, Grammar grammar);

    // Why a complete frame's fixed bytes are not what the module expects (the read
    // frame's last 00, the save frame's five 00, the boot loader's 88 00 ...); empty
    // when they are right.
    static std::string wrongFixedBytes(const Bytes &frame, Grammar grammar);

private:
    Bytes m_partial;
    int m_expected = 0;
};

} // namespace Modsim
