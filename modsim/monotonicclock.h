#pragma once

#include <ctime>

namespace Modsim {

// Seconds on CLOCK_MONOTONIC, the clock that QElapsedTimer uses on Linux, so that a
// test can compare its own readings with the simulator's log.
inline double monotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace Modsim
