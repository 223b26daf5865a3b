#include "recordwriter.h"

#include "recordstore.h"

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

void RecordWriter::run()
{
    RecordStore store;
    store.setCheckOnOpen(true);
    store.open(m_path);
    for (;;) {
        std::function<void(RecordStore &)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, and everything posted is written
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (!store.isOpen())
            store.open(m_path);
        job(store);
    }
}

} // namespace Records
