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
// Stopping is prompt, and the worker is always joined before the uploader goes: a stop
// request ends a sync between two batches, a connection attempt lasts at most its connect
// timeout, and a statement that a server gone silent holds is ended by shutting the
// connection's socket down. The records it was sending stay pending and go again later.
class BackgroundUploader
{
public:
    explicit BackgroundUploader(const RecordSettings &settings = RecordSettings::load());
    ~BackgroundUploader();
    BackgroundUploader(const BackgroundUploader &) = delete;
    BackgroundUploader &operator=(const BackgroundUploader &) = delete;

    // True when a server is configured and the worker runs.
    bool isActive() const { return m_worker.joinable(); }
    // A record was stored: send what waits. Any thread may call it.
    void wake();

    // How long a connection attempt may take before the server counts as down.
    static constexpr int ConnectTimeoutSeconds = 2;

private:
    struct Shared;
    static void work(std::stop_token stop, Shared &shared, RecordSettings settings);

    std::unique_ptr<Shared> m_shared;
    std::jthread m_worker; // last: it stops and is joined before the rest goes
};

} // namespace Records
