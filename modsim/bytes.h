#pragma once

#include <cstdint>
#include <vector>

namespace Modsim {

// Bytes as they cross the serial line, in order.
using Bytes = std::vector<std::uint8_t>;

} // namespace Modsim
