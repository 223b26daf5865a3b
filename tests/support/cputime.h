#pragma once

#include <sys/resource.h>

// Processor time this process has used so far (user and system), in seconds: how tests
// and benchmarks see that a wait sleeps instead of spinning.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6 +
           double(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
}
