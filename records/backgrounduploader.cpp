#include "records/backgrounduploader.h"

#include "records/recordstore.h"
#include "records/recorduploader.h"
#include "records/socketbreak.h"

#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <mutex>

Q_LOGGING_CATEGORY(lcUploader, "holvar.records.uploader", QtWarningMsg)

namespace Records {

namespace {
// How long closing a window waits for the worker before breaking its connection.
constexpr auto StopWait = std::chrono::seconds(BackgroundUploader::ConnectTimeoutSeconds + 1);
} // namespace

struct BackgroundUploader::Shared
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::condition_variable ended;
    bool woken = true; // the first round goes at start-up
    bool done = false;
    // The socket of the worker's connection to the server while it is open, else -1; and
    // whether the worker is to be cut off (it connected while the uploader was going).
    qintptr socket = -1;
    bool cutOff = false;
};

BackgroundUploader::BackgroundUploader(const RecordSettings &settings)
{
    if (!settings.server.isConfigured() || !settings.problem.isEmpty())
        return;
    m_shared = std::make_unique<Shared>();
    m_worker = std::jthread(&BackgroundUploader::work, std::ref(*m_shared), settings);
}

BackgroundUploader::~BackgroundUploader()
{
    if (!m_worker.joinable())
        return;
    m_worker.request_stop(); // wakes its waits too
    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->ended.wait_for(lock, StopWait, [this] { return m_shared->done; })) {
        // A server that took the connection and went silent holds a statement: end it.
        qCWarning(lcUploader) << "the records server does not answer; ending the upload";
        m_shared->cutOff = true;
        breakSocket(m_shared->socket);
    }
    lock.unlock();
    m_worker.join();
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

void BackgroundUploader::work(std::stop_token stop, Shared &shared, RecordSettings settings)
{
    settings.server.connectTimeoutSeconds = ConnectTimeoutSeconds;
    const auto retry = std::chrono::seconds(std::max(1, settings.server.retrySeconds));
    {
        // Both connections are this thread's own.
        RecordStore store;
        RecordUploader uploader(store, settings.server);
        uploader.setSocketHandler([&shared](qintptr socket) {
            std::lock_guard lock(shared.mutex);
            shared.socket = socket;
            if (shared.cutOff)
                breakSocket(socket);
        });
        bool again = false;
        for (;;) {
            {
                std::unique_lock lock(shared.mutex);
                const auto woken = [&] { return shared.woken; };
                if (again)
                    shared.wakeUp.wait_for(lock, stop, retry, woken);
                else
                    shared.wakeUp.wait(lock, stop, woken);
                if (stop.stop_requested())
                    break;
                shared.woken = false;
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
    std::lock_guard lock(shared.mutex);
    shared.done = true;
    shared.ended.notify_all();
}

} // namespace Records
