#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Modsim {

// One kind of line in a link's log: "<seconds> <name> <argument>".
struct LogLineKind
{
    const char *name;
    // An example of what follows the name; empty for a line without one.
    const char *example;
    const char *meaning;
};

// Every kind of line the log holds, in the order the help text and the README give
// them. Seconds are CLOCK_MONOTONIC with six decimals.
const std::vector<LogLineKind> &logLineKinds();

// The record of one link, one line per event (logLineKinds), for tests to read while it
// runs. Lines reach the file at the end of each pass of the server loop.
class LineLog
{
public:
    LineLog() = default;
    LineLog(const LineLog &) = delete;
    LineLog &operator=(const LineLog &) = delete;
    ~LineLog();

    // Creates (or empties) the file; without a call nothing is recorded.
    bool open(const std::string &path, std::string &error);

    // `direction` and `what` are names of logLineKinds().
    void byte(double time, const char *direction, std::uint8_t byte);
    void event(double time, const char *what, const std::string &detail = {});
    void flush();

private:
    std::FILE *m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
};

} // namespace Modsim
