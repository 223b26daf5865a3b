#include "records/recordwriter.h"

#include "records/recordstore.h"

#include <QDir>
#include <QFileInfo>

namespace Records {

namespace {
// The same file under every name it may be given: the canonical path of the file, or of
// its folder while the file is not there yet.
QString fileKey(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath())
                            : folder + u'/' + file.fileName();
}

// The writers of the process by file. Never destroyed: a writer let go late in the
// program's end still finds it.
struct Writers
{
    std::mutex mutex;
    std::condition_variable gone; // a writer let go has written everything and closed
    std::map<QString, std::weak_ptr<RecordWriter>> byFile;
};

Writers &writers()
{
    static Writers *const all = new Writers;
    return *all;
}
} // namespace

std::shared_ptr<RecordWriter> RecordWriter::forFile(const QString &path)
{
    Writers &all = writers();
    const QString key = fileKey(path);
    std::unique_lock lock(all.mutex);
    for (;;) {
        const auto found = all.byFile.find(key);
        if (found == all.byFile.end())
            break;
        if (std::shared_ptr<RecordWriter> writer = found->second.lock())
            return writer;
        // Its last user let it go and it is still writing: a second connection would
        // contend with it for the file, so the new writer waits until it has closed.
        all.gone.wait(lock);
    }
    std::shared_ptr<RecordWriter> writer(new RecordWriter(path), [key](RecordWriter *ended) {
        delete ended; // writes what it was given and closes the file
        Writers &all = writers();
        {
            std::lock_guard lock(all.mutex);
            all.byFile.erase(key);
        }
        all.gone.notify_all();
    });
    all.byFile.emplace(key, writer);
    return writer;
}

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
