#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace modsim {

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
// runs. The server loop gathers a pass's lines in memory and hands them, at the end of
// the pass, to a writer thread of the log's own, which puts them in the file at once: a
// write to a file can stall for milliseconds (a journal commit, a busy disk), and the
// loop that stamps the bytes and answers the tool must not stall with it, or its
// lateness would be measured as the tool's. Lines are in the file within about
// WriteEveryMs of their pass, and all of them once the log is destroyed.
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
    // Hands the lines gathered so far to the writer.
    void flush();

    static constexpr int WriteEveryMs = 5;

private:
    void writeLines();
    void append(const char *format, ...) __attribute__((format(printf, 2, 3)));

    std::FILE *m_file = nullptr;
    std::string m_path;
    std::string m_gathered; // this pass's lines, the server loop's own

    // Shared with the writer thread.
    std::mutex m_mutex;
    std::condition_variable m_handedOver;
    std::string m_toWrite;
    bool m_closing = false;
    std::thread m_writer;
};

} // namespace modsim
