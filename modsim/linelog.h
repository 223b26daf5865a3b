#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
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
// runs. The server loop gathers a pass's lines in memory and hands them, at the end of
// the pass, to a writer thread of the log's own, which puts them in the file at once: a
// write to a file can stall for milliseconds (a journal commit, a busy disk), and the
// loop that stamps the bytes and answers the tool must not stall with it, or its
// lateness would be measured as the tool's. Lines are in the file within about
// WriteEveryMs of their pass, and all of them once the log is destroyed.
//
// One order is kept as before: what the module received (its bytes, the frame, the
// opens and line settings) is in the file before the module answers it, so that a test
// that got its answer finds the frame in the log. The server writes those lines itself
// (syncBeforeSending) just before it sends; the sent bytes' own lines, written at the
// moment the tool turns round to its next frame, always go through the writer.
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
    // Before the module sends: writes, in this thread, whatever lines of received bytes
    // and events are not yet in the file (nothing when there are none).
    void syncBeforeSending();

    static constexpr int WriteEveryMs = 5;

private:
    void writeLines();
    // Writes and flushes; false when the file refused them (said once on stderr).
    bool writeToFile(const std::string &lines);
    void append(const char *format, ...) __attribute__((format(printf, 2, 3)));

    std::FILE *m_file = nullptr;
    std::string m_path;
    std::string m_gathered;           // this pass's lines, the server loop's own
    bool m_receivedUnwritten = false; // lines other than sent bytes await the file

    // Taken before a batch is taken and held while it is written, so that batches reach
    // the file in the order they were taken, by whichever thread.
    std::mutex m_fileMutex;
    bool m_failed = false; // under m_fileMutex

    // Shared with the writer thread.
    std::mutex m_mutex;
    std::condition_variable m_handedOver;
    std::string m_toWrite;
    bool m_closing = false;
    std::thread m_writer;
};

} // namespace Modsim
