/*
 * Splits the received byte stream into frames, keeping the frame begun in m_partial: a "*" begins
 * a frame, the next byte picks its length through frameLength for the current grammar, and bytes
 * are gathered until that length is reached. Stray bytes and a "*" with an unknown command come
 * back as dropped. wrongFixedBytes then checks the bytes each frame kind must hold.
 */
#include "modsim/framereader.h"

#include "modsim/hextext.h"

namespace Modsim {

namespace {

constexpr std::uint8_t kBootDevice = 0x88;
constexpr std::uint8_t kSaveFunction = 0x80;

// The bytes from `first` on that must hold these values; a text saying which differ.
std::string expectBytes(const Bytes &frame, std::size_t first, const Bytes &expected)
{
    const Bytes got(frame.begin() + long(first), frame.begin() + long(first + expected.size()));
    if (got == expected)
        return {};
    // Positions are zero-based but the message counts from 1: a check starting at index 6 reports
    // "byte 7".
    const std::string which = expected.size() == 1
                                  ? "byte " + std::to_string(first + 1) + " is "
                                  : "bytes " + std::to_string(first + 1) + " to " +
                                        std::to_string(first + expected.size()) + " are ";
    return which + hexText(got) + ", the module expects " + hexText(expected);
}

} // namespace

int FrameReader::frameLength(std::uint8_t command, Grammar grammar)
{
    const bool firmware = grammar == Grammar::RegisterFirmware;
    switch (command) {
    case '?': // probe: the boot loader identifies itself too
    case '#':
    case 'U':
    case 'B':
        return 2;
    case 'R':
        return firmware ? 7 : 6;
    case 'W':
        return firmware ? 9 : 0;
    case 'x':
    case 'y':
        return firmware ? 0 : 5;
    case 'z':
        return firmware ? 0 : 2;
    default:
        return 0;
    }
}

FrameReader::Taken FrameReader::take(std::uint8_t byte, Grammar grammar)
{
    Taken taken;
    if (m_partial.empty()) {
        if (byte == '*')
            m_partial.push_back(byte);
        else
            taken.dropped.push_back(byte);
        return taken;
    }
    if (m_partial.size() == 1) {
        // The length is chosen from the grammar when the command byte arrives, so a grammar change
        // later in the frame does not alter it.
        m_expected = frameLength(byte, grammar);
        if (m_expected == 0) {
            // Not a command: resynchronise on this byte if it is itself a "*".
            taken.dropped = m_partial;
            m_partial.clear();
            if (byte == '*')
                m_partial.push_back(byte);
            else
                taken.dropped.push_back(byte);
            return taken;
        }
    }
    m_partial.push_back(byte);
    if (static_cast<int>(m_partial.size()) < m_expected)
        return taken;
    // Swapping leaves m_partial empty, so the next byte is looked at as a possible frame start.
    taken.frame.emplace();
    taken.frame->swap(m_partial);
    return taken;
}

std::string FrameReader::wrongFixedBytes(const Bytes &frame, Grammar grammar)
{
    const bool firmware = grammar == Grammar::RegisterFirmware;
    switch (frame.size() > 1 ? frame[1] : 0) {
    case 'R':
        return firmware ? expectBytes(frame, 6, {0})
                        : expectBytes(frame, 2, {kBootDevice, 0, 0, 0});
    case 'W':
        // Only a write to the save function (byte 4, 0x80) must carry five zero bytes; other
        // writes have no fixed bytes.
        return frame[3] == kSaveFunction ? expectBytes(frame, 4, {0, 0, 0, 0, 0}) : std::string();
    case 'x':
        return expectBytes(frame, 2, {kBootDevice, 0, 0});
    default:
        return {};
    }
}

} // namespace Modsim
