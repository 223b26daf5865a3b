// The dashboard's workers in process: a quick request is answered while a long one is
// still being made, each worker answers from a responder of its own made in its thread,
// and stopping lets the request being made finish.

#include "holvar/dashboardworkers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace Holvar;

namespace {
// Spins the event loop (where the answers are delivered) until DONE or 30 s.
bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}
} // namespace

TEST(DashboardWorkers, AQuickRequestIsAnsweredWhileALongOneIsMade)
{
    QSemaphore longOneMayEnd;
    QMutex mutex;
    QSet<QThread *> madeIn;
    std::atomic<int> dropped = 0;
    QList<QString> answered; // in the order the answers reached this thread
    QObject receiver;
    {
        DashboardWorkers workers(3, [&] {
            {
                QMutexLocker lock(&mutex);
                madeIn.insert(QThread::currentThread());
            }
            // The responder's own state, dropped in its thread when the workers stop.
            auto own = std::shared_ptr<int>(new int(0), [&](int *p) {
                ++dropped;
                delete p;
            });
            return [&, own](const QString &path, const QUrlQuery &) {
                if (path == QLatin1String("/long"))
                    longOneMayEnd.acquire();
                return DashboardResponse{200, "text/plain", path.toUtf8(), {}};
            };
        });
        auto record = [&](const DashboardResponse &response) {
            answered.append(QString::fromUtf8(response.body));
        };
        workers.submit("/long", {}, &receiver, record);
        for (int i = 0; i < 20; ++i)
            workers.submit("/quick", {}, &receiver, record);
        // Every quick one is answered while the long one still waits.
        ASSERT_TRUE(waitFor([&] { return answered.size() == 20; }));
        EXPECT_EQ(answered, QList<QString>(20, "/quick"));

        // Two long ones at once leave a worker for the quick.
        workers.submit("/long", {}, &receiver, record);
        workers.submit("/quick", {}, &receiver, record);
        ASSERT_TRUE(waitFor([&] { return answered.size() == 21; }));
        EXPECT_EQ(answered.last(), "/quick");
        longOneMayEnd.release(2);
        ASSERT_TRUE(waitFor([&] { return answered.size() == 23; }));
        EXPECT_EQ(answered.mid(21), QList<QString>(2, "/long"));

        // Stopping while a long one is being made: it ends, and nothing is lost in a thread.
        workers.submit("/long", {}, &receiver, record);
        QThread::msleep(50);
        longOneMayEnd.release();
    }
    EXPECT_EQ(madeIn.size(), 3);
    EXPECT_FALSE(madeIn.contains(QThread::currentThread()));
    EXPECT_EQ(dropped.load(), 3);
}
