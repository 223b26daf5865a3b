#pragma once

#include "holvar/dashboardsite.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QThread>
#include <QUrlQuery>
#include <QWaitCondition>
#include <functional>

namespace Holvar {

// The dashboard's pages made on a few threads, each with its own read-only connection to
// the records, so that a quick request is answered while a long one is still being made.
// A request waits in line only while every worker is busy.
class DashboardWorkers
{
public:
    // What a worker answers a request's path and query with.
    using Responder = std::function<DashboardResponse(const QString &, const QUrlQuery &)>;
    using Done = std::function<void(const DashboardResponse &)>;

    // MAKE is called once in each worker's thread, and makes what it answers with there
    // (its own connection to the records); the responder is dropped in that thread too.
    DashboardWorkers(int count, std::function<Responder()> make);
    // Lets the requests being made finish, drops those waiting, and stops the threads.
    ~DashboardWorkers();
    DashboardWorkers(const DashboardWorkers &) = delete;
    DashboardWorkers &operator=(const DashboardWorkers &) = delete;

    // Makes the site's answer to PATH and QUERY on a free worker; DONE is then called in
    // RECEIVER's thread, unless RECEIVER is gone (it must outlive these workers).
    void submit(const QString &path, const QUrlQuery &query, QObject *receiver, Done done);

private:
    struct Job
    {
        QString path;
        QUrlQuery query;
        QObject *receiver = nullptr;
        Done done;
    };
    void work();

    std::function<Responder()> m_make;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QQueue<Job> m_jobs;
    bool m_stopping = false;
    QList<QThread *> m_threads;
};

} // namespace Holvar
