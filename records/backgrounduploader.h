#pragma once

#include "records/recordsettings.h"

#include <memory>
#include <thread>

namespace Records {

// Sends the station's pending records to the line's server from a worker thread of its
// own, for the windows: once at start-up, after each run whose record was stored (wake),
// and again every ServerRetrySeconds while the server cannot be reached or records wait.
// It never blocks the window and never shows anything: a server that is down only means
// the records wait ("holvar records sync" reports on them). Without a server in the
// settings it does nothing.
//
// Stopping is prompt: a stop request ends a sync between two batches, and a server that
// does not answer holds a connection attempt for at most its connect timeout. A worker
// still held past that (a server that took the connection and went silent) is left to end
// by itself; the records it was sending stay pending and go again later.
class BackgroundUploader
{
public:
    explicit BackgroundUploader(const RecordSettings &settings = RecordSettings::load());
    ~BackgroundUploader();
    BackgroundUploader(const BackgroundUploader &) = delete;
    BackgroundUploader &operator=(const BackgroundUploader &) = delete;

    // True when a server is configured and the worker runs.
    bool isActive() const { return m_thread.joinable(); }
    // A record was stored: send what waits. Any thread may call it.
    void wake();

    // How long a connection attempt may take before the server counts as down.
    static constexpr int ConnectTimeoutSeconds = 2;

private:
    struct Shared;
    static void work(std::shared_ptr<Shared> shared, RecordSettings settings);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace Records
