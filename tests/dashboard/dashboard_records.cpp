#include "tests/dashboard/dashboardsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

// Makes the dashboard tests' records once for the whole test run (CTest fixture
// dashboard_records): the real program's runs against the simulated modules take most of a
// minute, nearly all of it the module's own delays, and every dashboard test starts from
// the same records. The folder DASHBOARD_RECORDS gets the data folder's Holvar/ as the
// runs left it; each test copies it.
TEST_F(DashboardTest, MakeTheSharedRecords)
{
    const QString shared = qEnvironmentVariable("DASHBOARD_RECORDS");
    ASSERT_FALSE(shared.isEmpty()) << "DASHBOARD_RECORDS names no folder";
    // scripts/test.sh runs the suite in two passes, and CTest starts this fixture again in
    // the second for the tests that need it: within one run (HOLVAR_TEST_RUN), the records
    // made in the first serve, unless the day has changed since (the tests find the runs
    // under today's date).
    const QString run = qEnvironmentVariable("HOLVAR_TEST_RUN");
    const QByteArray madeFor =
        (run + ' ' + QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate)).toUtf8();
    QFile stamp(shared + "/run");
    if (!run.isEmpty() && QFile::exists(shared + "/Holvar/records.sqlite") &&
        stamp.open(QIODevice::ReadOnly) && stamp.readAll() == madeFor) {
        std::printf("The records of this test run are made already.\n");
        return;
    }
    stamp.close();
    // No records of an earlier run may stay behind if these runs fail.
    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(runRecordRuns());

    // Made beside the folder and renamed at the end, so that the tests find either the
    // whole of them or none.
    const QString made = shared + ".new";
    ASSERT_TRUE(QDir(made).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(made + "/Holvar"));
    const QDir from(dataHome + "/Holvar");
    const QStringList files = from.entryList(QDir::Files);
    ASSERT_TRUE(files.contains("records.sqlite")) << files.join(' ').toStdString();
    for (const QString &file : files)
        ASSERT_TRUE(QFile::copy(from.filePath(file), made + "/Holvar/" + file))
            << file.toStdString();
    QFile madeStamp(made + "/run");
    ASSERT_TRUE(madeStamp.open(QIODevice::WriteOnly) && madeStamp.write(madeFor) == madeFor.size());
    madeStamp.close();
    ASSERT_TRUE(QDir().rename(made, shared));
}
