#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Records {

class RecordStore;

// The station's records file written from a thread of its own, so that a run never waits
// for the disk: opening the file, the run's lock file and the durable commits all happen
// here, while the run goes on. Jobs run one after the other in the order they were posted,
// each with the writer's own connection to the file (a connection serves only the thread
// that opened it). The file is opened as soon as the writer starts, and opened again by
// the next job that finds it closed (a disk mounted, a permission mended meanwhile).
//
// One writer per records file in a process: the runs of a rack update, a window's runs one
// after the other and a command's run all take theirs from forFile(), so that the file has
// one connection in the process and the records of several modules are written one job at
// a time. A window keeps its writer across its runs.
class RecordWriter
{
public:
    // The process's writer of the records file at path (the same file by another name, a
    // link or a relative path, is the same writer), started when it has none. The writer
    // stops, after writing all it was given, when the last of its users lets it go.
    static std::shared_ptr<RecordWriter> forFile(const QString &path);

    // A writer of its own (tests and benchmarks that look at one writer's work).
    explicit RecordWriter(const QString &path);
    // Writes everything posted before, then closes the file: no record is left behind.
    ~RecordWriter();
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    const QString &path() const { return m_path; }

    // Runs the job on the writer's thread after those posted before it. The store is open
    // unless it cannot be (then store.error() says why).
    void post(std::function<void(RecordStore &store)> job);
    // Runs the job once the time has come and the jobs posted before it then have run (or at
    // once when the writer stops).
    void postAt(std::chrono::steady_clock::time_point when,
                std::function<void(RecordStore &store)> job);

private:
    void run(std::stop_token stop);

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::function<void(RecordStore &)>> m_jobs;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void(RecordStore &)>>
        m_later;
    quint64 m_posted = 0;  // jobs posted so far, now or for later
    std::jthread m_thread; // last: it stops and is joined before the rest goes
};

} // namespace Records
