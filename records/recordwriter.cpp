#include "records/recordwriter.h"

#include "records/recordstore.h"

namespace Records {

RecordWriter::RecordWriter(const QString &path) : m_path(path), m_thread([this] { run(); }) {}

RecordWriter::~RecordWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void RecordWriter::post(std::function<void(RecordStore &)> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void RecordWriter::postAt(std::chrono::steady_clock::time_point when,
                          std::function<void(RecordStore &)> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_later.emplace(when, std::move(job));
    }
    m_wake.notify_one();
}

void RecordWriter::run()
{
    RecordStore store;
    store.setCheckOnOpen(true);
    store.open(m_path);
    for (;;) {
        std::function<void(RecordStore &)> job;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                    break;
                }
                if (!m_later.empty() &&
                    (m_stopping || m_later.begin()->first <= std::chrono::steady_clock::now())) {
                    job = std::move(m_later.begin()->second);
                    m_later.erase(m_later.begin());
                    break;
                }
                if (m_stopping)
                    return; // everything posted is written
                if (m_later.empty())
                    m_wake.wait(lock);
                else
                    m_wake.wait_until(lock, m_later.begin()->first);
            }
        }
        if (!store.isOpen())
            store.open(m_path);
        job(store);
    }
}

} // namespace Records
