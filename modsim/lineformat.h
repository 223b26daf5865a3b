#pragma once

#include <string>

namespace Modsim {

// How a character is put on the line: baud, parity (n, e, o, m, s), data bits and stop
// bits, written as the tools write their settings, "9600,n,8,2". A baud of 0 is one
// the simulator does not know.
struct LineFormat
{
    long baud = 9600;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 2;

    std::string text() const
    {
        return (baud > 0 ? std::to_string(baud) : std::string("?")) + ',' + parity + ',' +
               std::to_string(dataBits) + ',' + std::to_string(stopBits);
    }
    bool operator==(const LineFormat &) const = default;
};

// What the module works at. The tools probe with their port's first settings (one stop
// bit); every other frame must come with two.
inline constexpr LineFormat kModuleLineFormat{};

} // namespace Modsim
