#pragma once

#include "modsim/bytes.h"

#include <cstdio>
#include <string>

namespace Modsim {

// Bytes as upper-case hexadecimal pairs without blanks, as the log writes them.
inline std::string hexText(const Bytes &bytes)
{
    std::string text;
    char pair[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

} // namespace Modsim
