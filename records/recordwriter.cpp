#include "records/recordwriter.h"

#include "records/recordstore.h"

namespace Records {

RecordWriter::RecordWriter(const QString &path)
    : m_path(path), m_thread([this](std::stop_token stop) { run(stop); })
{}

RecordWriter::~RecordWriter()
{
    m_thread.request_stop(); // wakes its wait
    m_thread.join();
}

void RecordWriter::post(std::function<void(RecordStore &)> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_posted;
    }
    m_wake.notify_one();
}

void RecordWriter::postAt(std::chrono::steady_clock::time_point when,
                          std::function<void(RecordStore &)> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_later.emplace(when, std::move(job));
        ++m_posted;
    }
    m_wake.notify_one();
}

void RecordWriter::run(std::stop_token stop)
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
                const bool stopping = stop.stop_requested();
                if (!m_later.empty() &&
                    (stopping || m_later.begin()->first <= std::chrono::steady_clock::now())) {
                    job = std::move(m_later.begin()->second);
                    m_later.erase(m_later.begin());
                    break;
                }
                if (stopping)
                    return; // everything posted is written
                // Anything posted meanwhile (a job, or a later one due earlier) is looked at.
                const auto posted = [this, seen = m_posted] { return m_posted != seen; };
                if (m_later.empty())
                    m_wake.wait(lock, stop, posted);
                else
                    m_wake.wait_until(lock, stop, m_later.begin()->first, posted);
            }
        }
        if (!store.isOpen())
            store.open(m_path);
        job(store);
    }
}

} // namespace Records
