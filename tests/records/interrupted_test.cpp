#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace Records;

namespace {
// Starts a run that begins its record and then waits; gives the record's id.
QString beginHeldRun(const RecordsFixture &fixture, QProcess &run, const QString &path)
{
    fixture.startDriver(run, {"write", "--records", path, "--serial", "SN9", "--hold"});
    if (!run.waitForStarted(10000))
        return {};
    while (!run.canReadLine() && run.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromUtf8(run.readLine()).trimmed();
    return line.startsWith("begun ") ? line.mid(6) : QString();
}

Outcome outcomeOf(const QString &path, const QString &id, Record *record = nullptr)
{
    RecordStore records;
    EXPECT_TRUE(records.open(path)) << records.error().toStdString();
    Record loaded;
    EXPECT_EQ(records.load(id, &loaded), RecordStore::Lookup::Found);
    if (record)
        *record = loaded;
    return loaded.outcome;
}
} // namespace

// Tools run side by side on a station: a record in progress belongs to a live run until
// its process is gone, and only then is it marked interrupted by the next tool that opens
// the records.
TEST(InterruptedRuns, KilledRunIsMarkedInterruptedLiveRunIsLeftAlone)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    QProcess killed, alive;
    const QString killedId = beginHeldRun(fixture, killed, path);
    const QString aliveId = beginHeldRun(fixture, alive, path);
    ASSERT_FALSE(killedId.isEmpty()) << killed.readAllStandardError().toStdString();
    ASSERT_FALSE(aliveId.isEmpty()) << alive.readAllStandardError().toStdString();

    EXPECT_EQ(outcomeOf(path, killedId), Outcome::InProgress);
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));

    Record record;
    EXPECT_EQ(outcomeOf(path, killedId, &record), Outcome::Interrupted);
    EXPECT_EQ(record.verdict, Verdict::None);
    EXPECT_TRUE(record.error.contains("stopped before the run ended"));
    EXPECT_EQ(record.serial, "SN9");
    EXPECT_EQ(outcomeOf(path, aliveId), Outcome::InProgress);

    // A listing only reads: it shows the record as the file holds it, and the next tool
    // that writes marks it.
    alive.kill();
    ASSERT_TRUE(alive.waitForFinished(10000));
    const RecordsFixture::Run list =
        fixture.runDriver({"records", "list", "--records", path, "--serial", "SN9"});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_EQ(list.out.count("interrupted"), 1) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("in progress"));
    EXPECT_EQ(outcomeOf(path, aliveId), Outcome::Interrupted);
}

// A run killed half-way leaves a record that shows what it had found so far: the module,
// the checks and phases done and the log, written while the run went on.
TEST(InterruptedRuns, KilledRunKeepsWhatItHadFound)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    QProcess run;
    fixture.startDriver(
        run, {"write", "--records", path, "--serial", "SN9", "--checks", "5", "--hold-midway"});
    ASSERT_TRUE(run.waitForStarted(10000));
    while (!run.canReadLine() && run.waitForReadyRead(10000)) {
    }
    const QString line = QString::fromUtf8(run.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("begun ")) << run.readAllStandardError().toStdString();
    const QString id = line.mid(6);

    // The writer catches up on its own thread; the run is killed once all is on the disk.
    Record soFar;
    for (int i = 0; i < 200; ++i) {
        outcomeOf(path, id, &soFar);
        if (soFar.phases.size() == 1 && soFar.log.contains("waiting for the module"))
            break;
        QThread::msleep(50);
    }
    EXPECT_EQ(soFar.outcome, Outcome::InProgress);
    ::kill(pid_t(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(10000));

    Record record;
    ASSERT_EQ(outcomeOf(path, id, &record), Outcome::Interrupted);
    EXPECT_EQ(record.port, "COM7");
    EXPECT_EQ(record.device, "/dev/ttyUSB1");
    EXPECT_EQ(record.sku, "SKU-4711");
    ASSERT_EQ(record.checks.size(), 5);
    EXPECT_EQ(record.checks[4].address, "0004");
    ASSERT_EQ(record.phases.size(), 1);
    EXPECT_EQ(record.phases[0].name, "blanking");
    EXPECT_TRUE(record.log.startsWith("probe: KM220 V2.1\nV 0 pass\n")) << record.log.toStdString();
    // The last line came right after a check: it waited for the log's turn, not forever.
    EXPECT_TRUE(record.log.endsWith("V 4 pass\nwaiting for the module\n"))
        << record.log.toStdString();
    EXPECT_TRUE(record.ended.isNull() || !record.ended.isValid());
}
