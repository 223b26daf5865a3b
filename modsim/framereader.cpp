#include "framereader.h"

namespace modsim {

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

std::optional<Bytes> FrameReader::take(std::uint8_t byte, Grammar grammar)
{
    if (m_partial.empty()) {
        if (byte == '*')
            m_partial.push_back(byte);
        return std::nullopt;
    }
    if (m_partial.size() == 1) {
        m_expected = frameLength(byte, grammar);
        if (m_expected == 0) {
            // Not a command: resynchronise on this byte if it is itself a "*".
            m_partial.clear();
            if (byte == '*')
                m_partial.push_back(byte);
            return std::nullopt;
        }
    }
    m_partial.push_back(byte);
    if (static_cast<int>(m_partial.size()) < m_expected)
        return std::nullopt;
    Bytes frame;
    frame.swap(m_partial);
    return frame;
}

} // namespace modsim
