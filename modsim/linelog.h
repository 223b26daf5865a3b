#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace modsim {

// The record of one link, one line per event, for tests to read while it runs:
//   <seconds> rx <HH>          a byte the module received
//   <seconds> tx <HH>          a byte the module sent
//   <seconds> frame <HH...>    a frame the module recognised, all its bytes
//   <seconds> line <settings>  the device's line settings, "9600,n,8,2"
//   <seconds> open | close     the tool opened or closed the device
//   <seconds> hangup           the simulator closed the device (--hangup-after)
//   <seconds> warning <text>   something the simulator could not do
// Seconds are CLOCK_MONOTONIC with six decimals. Lines reach the file at the end of
// each pass of the server loop.
class LineLog
{
public:
    LineLog() = default;
    LineLog(const LineLog &) = delete;
    LineLog &operator=(const LineLog &) = delete;
    ~LineLog();

    // Creates (or empties) the file; without a call nothing is recorded.
    bool open(const std::string &path, std::string &error);

    void byte(double time, const char *direction, std::uint8_t byte);
    void event(double time, const char *what, const std::string &detail = {});
    void flush();

private:
    std::FILE *m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
};

} // namespace modsim
