#include "modsim/receiver.h"

#include <bitset>

namespace Modsim {

namespace {

// The parity bit the sender puts behind the data bits, if any.
std::optional<bool> parityBit(std::uint8_t data, int dataBits, char parity)
{
    const bool oddOnes = std::bitset<8>(data & ((1u << dataBits) - 1)).count() % 2 == 1;
    switch (parity) {
    case 'e':
        return oddOnes;
    case 'o':
        return !oddOnes;
    case 'm':
        return true;
    case 's':
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::uint8_t> receiveCharacter(std::uint8_t sent, const LineFormat &format)
{
    if (format.baud != kModuleLineFormat.baud)
        return std::nullopt;
    // The bits after the start bit as the sender puts them: data, parity, then stop
    // bits and idle line, all 1.
    const int dataBits = format.dataBits < 5 || format.dataBits > 8 ? 8 : format.dataBits;
    std::uint32_t bits = sent & ((1u << dataBits) - 1);
    int next = dataBits;
    if (const std::optional<bool> parity = parityBit(sent, dataBits, format.parity)) {
        if (*parity)
            bits |= 1u << next;
        ++next;
    }
    bits |= ~0u << next;
    const bool stopBit = (bits >> 8) & 1;
    if (!stopBit)
        return std::nullopt;
    return std::uint8_t(bits & 0xFF);
}

} // namespace Modsim
