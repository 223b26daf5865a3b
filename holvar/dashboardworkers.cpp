/*
 * Runs a fixed set of threads that share one mutex-guarded queue of jobs. submit enqueues a job
 * and wakes one thread. Each thread builds its own responder from the factory, takes jobs in
 * arrival order, and posts each answer to the receiver's thread as a queued call. Destruction
 * empties the queue, wakes every thread, then joins and deletes each one.
 */
#include "holvar/dashboardworkers.h"

#include <QMutexLocker>

namespace Holvar {

DashboardWorkers::DashboardWorkers(int count, std::function<Responder()> make)
    : m_make(std::move(make))
{
    for (int i = 0; i < count; ++i) {
        // The lambda captures this, so every thread must be joined before the members go away,
        // which the destructor does before returning.
        QThread *thread = QThread::create([this] { work(); });
        thread->setObjectName(QStringLiteral("dashboard worker %1").arg(i + 1));
        thread->start();
        m_threads.append(thread);
    }
}

DashboardWorkers::~DashboardWorkers()
{
    {
        QMutexLocker lock(&m_mutex);
        // The flag and the cleared queue change under one lock, so no worker can take a job
        // between them. A worker in the middle of a request finishes it and only then sees the
        // flag.
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.wakeAll();
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void DashboardWorkers::submit(const QString &path, const QUrlQuery &query, QObject *receiver,
                              Done done)
{
    {
        QMutexLocker lock(&m_mutex);
        m_jobs.enqueue({path, query, receiver, std::move(done)});
    }
    m_wake.wakeOne();
}

void DashboardWorkers::work()
{
    // The connection is made and used in this thread alone, as Qt's SQL drivers ask.
    const Responder respond = m_make();
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stopping && m_jobs.isEmpty())
                m_wake.wait(&m_mutex);
            if (m_stopping)
                return;
            job = m_jobs.dequeue();
        }
        DashboardResponse response = respond(job.path, job.query);
        QMetaObject::invokeMethod(
            job.receiver,
            [done = std::move(job.done), response = std::move(response)] { done(response); },
            Qt::QueuedConnection);
    }
}

} // namespace Holvar
