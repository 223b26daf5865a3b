#include "records/backgrounduploader.h"

#include "records/recordstore.h"
#include "records/recorduploader.h"

#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

Q_LOGGING_CATEGORY(lcUploader, "holvar.records.uploader", QtWarningMsg)

namespace Records {

namespace {
// How long closing a window waits for the worker before leaving it to end by itself.
constexpr auto StopWait = std::chrono::seconds(BackgroundUploader::ConnectTimeoutSeconds + 1);
} // namespace

struct BackgroundUploader::Shared
{
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable ended;
    bool woken = true; // the first round goes at start-up
    bool done = false;
    std::stop_source stop;
};

BackgroundUploader::BackgroundUploader(const RecordSettings &settings)
{
    if (!settings.server.isConfigured() || !settings.problem.isEmpty())
        return;
    m_shared = std::make_shared<Shared>();
    m_thread = std::thread(&BackgroundUploader::work, m_shared, settings);
}

BackgroundUploader::~BackgroundUploader()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->stop.request_stop();
    m_shared->wakeUp.notify_all();
    if (m_shared->ended.wait_for(lock, StopWait, [this] { return m_shared->done; })) {
        lock.unlock();
        m_thread.join();
    } else {
        // The worker owns what it uses (the shared state, its own connections): it may end
        // after the window.
        qCWarning(lcUploader) << "the records server does not answer; leaving the upload";
        lock.unlock();
        m_thread.detach();
    }
}

void BackgroundUploader::wake()
{
    if (!m_shared)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->woken = true;
    }
    m_shared->wakeUp.notify_all();
}

void BackgroundUploader::work(std::shared_ptr<Shared> shared, RecordSettings settings)
{
    const std::stop_token stop = shared->stop.get_token();
    settings.server.connectTimeoutSeconds = ConnectTimeoutSeconds;
    const auto retry = std::chrono::seconds(std::max(1, settings.server.retrySeconds));
    {
        // Both connections are this thread's own.
        RecordStore store;
        RecordUploader uploader(store, settings.server);
        bool again = false;
        for (;;) {
            {
                std::unique_lock lock(shared->mutex);
                const auto ready = [&] { return shared->woken || stop.stop_requested(); };
                if (again)
                    shared->wakeUp.wait_for(lock, retry, ready);
                else
                    shared->wakeUp.wait(lock, ready);
                if (stop.stop_requested())
                    break;
                shared->woken = false;
            }
            if (!store.isOpen() && !store.open(settings.path)) {
                qCInfo(lcUploader) << "records file:" << store.error();
                again = true;
                continue;
            }
            const SyncResult result = uploader.sync(stop);
            if (!result.error.isEmpty())
                qCInfo(lcUploader) << "records wait:" << result.error;
            // A server that is down, or records that came while it was sending: go again
            // later. Records the server holds differently wait for "holvar records sync".
            again = !result.error.isEmpty() || result.pending > int(result.conflicts.size());
        }
    }
    std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->ended.notify_all();
}

} // namespace Records
