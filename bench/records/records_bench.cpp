// Figures of the station records against their budgets and floors:
//  - writing a record (begun, then finished with 20 checks and a 4 KiB log) against the
//    5 ms a run may spend on it, and against its floor: two durable commits, each one
//    write and fsync of the file system underneath;
//  - listing one unit's history among 100,000 records against 50 ms;
//  - syncing 10,000 records (10 checks each) to a PostgreSQL server on this machine
//    against 10 s; the server is the test run's own (tests/records/postgres.sh).
#include "recorder.h"
#include "recordscommand.h"
#include "recordsettings.h"
#include "recordstore.h"
#include "recorduploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Records;

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One small write made durable, as a commit does at the least.
double fsyncMs(const QString &folder)
{
    std::vector<double> times;
    const QByteArray path = QDir(folder).filePath("fsync.probe").toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (::pwrite(fd, "probe probe probe", 17, 4096 * (i % 4)) < 0 || ::fsync(fd) != 0)
            return -1;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
    return median(times);
}

void benchWrite(const QString &folder)
{
    const QString path = QDir(folder).filePath("write.sqlite");
    // Beginning (opening the file, the "in progress" commit) and finishing (the one
    // completing commit) are what a run waits for; closing the file happens after it.
    std::vector<double> begins, finishes, closes, totals;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto recorder = std::make_unique<Recorder>(Kind::Test, "bench", "1.0", path);
        recorder->begin({"COM3", "/dev/ttyUSB0", "KM220 V2.1", "KM220-A", "SN1"});
        const double begun = clock.nsecsElapsed() / 1e6;
        for (int c = 0; c < 20; ++c)
            recorder->addCheck({"V", "B4/00", QString::number(c, 16), "000000", "000000", "pass"});
        recorder->appendLog(QString(4096, QChar('x')));
        const double before = clock.nsecsElapsed() / 1e6;
        if (!recorder->finish(Outcome::Complete, Verdict::Pass).stored)
            std::printf("  record %d was not stored\n", i);
        const double finished = clock.nsecsElapsed() / 1e6;
        recorder.reset();
        const double closed = clock.nsecsElapsed() / 1e6;
        if (i == 0)
            continue; // the first lays out the file
        begins.push_back(begun);
        finishes.push_back(finished - before);
        closes.push_back(closed - finished);
        totals.push_back(begun + finished - before);
    }
    const double floor = 2 * fsyncMs(folder);
    const double med = median(totals);
    std::vector<double> kept;
    {
        // A window keeps the file open across its runs.
        RecordStore store;
        store.open(path);
        for (int i = 0; i < 60; ++i) {
            QElapsedTimer clock;
            clock.start();
            Recorder recorder(Kind::Test, "bench", "1.0", store);
            recorder.begin({"COM3", "/dev/ttyUSB0", "KM220 V2.1", "KM220-A", "SN1"});
            const double begun = clock.nsecsElapsed() / 1e6;
            for (int c = 0; c < 20; ++c)
                recorder.addCheck(
                    {"V", "B4/00", QString::number(c, 16), "000000", "000000", "pass"});
            recorder.appendLog(QString(4096, QChar('x')));
            const double before = clock.nsecsElapsed() / 1e6;
            recorder.finish(Outcome::Complete, Verdict::Pass);
            kept.push_back(begun + clock.nsecsElapsed() / 1e6 - before);
        }
    }
    std::printf("write a record: the run waits median %.2f ms (begin %.2f, finish %.2f; max "
                "%.2f), closing the file afterwards %.2f ms; budget 5 ms (%.2f of it); floor "
                "of two durable commits on this disk %.2f ms (x%.1f)\n",
                med, median(begins), median(finishes),
                *std::max_element(totals.begin(), totals.end()), median(closes), med / 5.0, floor,
                floor > 0 ? med / floor : 0.0);
    std::printf("write a record with the file kept open by the front end: median %.2f ms "
                "(%.2f of the budget, x%.1f the floor)\n",
                median(kept), median(kept) / 5.0, floor > 0 ? median(kept) / floor : 0.0);
}

// Fills a records file with finished records quickly, in one transaction: the records
// themselves, not the way runs write them, are what the listing and the sync work on.
bool fill(RecordStore &store, int count, int checksEach, int units)
{
    QSqlDatabase db = store.database();
    db.transaction();
    QSqlQuery record(db), check(db);
    record.prepare("INSERT INTO records (id, schema_version, kind, station, sequence, operator,"
                   " tool, tool_version, port, device, identification, sku, serial, started_utc,"
                   " ended_utc, utc_offset_s, duration_ms, outcome, verdict, log)"
                   " VALUES (?, 2, 'test', 'bench-7', ?, 'ann', 'tessel', '1.0', 'COM3',"
                   " '/dev/ttyUSB0', 'KM220 V2.1', ?, ?, ?, ?, 3600, 1500, 'in progress',"
                   " 'pass', 'Controller Changed to B4')");
    check.prepare("INSERT INTO checks VALUES (?, ?, 'V', 'B4/00', ?, '000000', '000000', 'pass')");
    QSqlQuery finish(db);
    finish.prepare("UPDATE records SET outcome = 'complete' WHERE id = ?");
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.addBindValue(id);
        record.addBindValue(i + 1);
        record.addBindValue(QString("KM220-%1").arg(i % 7));
        record.addBindValue(QString("SN%1").arg(i % units));
        record.addBindValue(utcText(start.addSecs(60LL * i)));
        record.addBindValue(utcText(start.addSecs(60LL * i + 2)));
        if (!record.exec()) {
            std::printf("  fill failed: %s\n", qPrintable(record.lastError().text()));
            return false;
        }
        for (int c = 0; c < checksEach; ++c) {
            check.addBindValue(id);
            check.addBindValue(c);
            check.addBindValue(QString("%1").arg(c, 4, 16, QChar('0')));
            check.exec();
        }
        finish.addBindValue(id);
        finish.exec();
    }
    return db.commit();
}

void benchHistory(const QString &folder)
{
    const QString path = QDir(folder).filePath("history.sqlite");
    {
        RecordStore store;
        if (!store.open(path) || !fill(store, 100000, 3, 20000))
            return;
    }
    RecordStore store;
    store.open(path);
    std::vector<double> times;
    int found = 0;
    for (int i = 0; i < 30; ++i) {
        RecordFilter filter;
        filter.serial = QString("SN%1").arg(i * 613 % 20000);
        QList<Record> history;
        QElapsedTimer clock;
        clock.start();
        store.list(filter, &history);
        times.push_back(clock.nsecsElapsed() / 1e6);
        found = int(history.size());
    }
    std::vector<double> command;
    for (int i = 0; i < 10; ++i) {
        QString out, err;
        QTextStream o(&out), e(&err);
        QElapsedTimer clock;
        clock.start();
        runRecordsCommand({"list", "--records", path, "--serial", "SN4242"}, o, e);
        command.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("history of one unit (%d records) among 100,000: median %.2f ms in the store, "
                "%.2f ms as \"records list --serial\" with opening the file; budget 50 ms "
                "(%.3f of it)\n",
                found, median(times), median(command), median(command) / 50.0);
}

void benchSync(const QString &folder)
{
    const QString info = QDir(folder).filePath("postgres.info");
    const QString script = QStringLiteral(RECORDS_POSTGRES_SCRIPT);
    if (QProcess::execute(script, {"start", info}) != 0) {
        std::printf("sync: the PostgreSQL server did not start\n");
        return;
    }
    QFile infoFile(info);
    infoFile.open(QIODevice::ReadOnly);
    ServerSettings server;
    server.host = QString::fromUtf8(infoFile.readAll()).trimmed();
    server.user = "holvar";
    server.database = "postgres";

    const QString path = QDir(folder).filePath("sync.sqlite");
    {
        RecordStore store;
        if (!store.open(path) || !fill(store, 10000, 10, 2000)) {
            QProcess::execute(script, {"stop", info});
            return;
        }
    }
    RecordStore store;
    store.open(path);
    RecordUploader uploader(store, server);
    QElapsedTimer clock;
    clock.start();
    const SyncResult result = uploader.sync();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("sync 10,000 records with 10 checks each: %.2f s (%d sent, %d waiting%s%s); "
                "budget 10 s (%.2f of it), %.0f records/s\n",
                seconds, result.sent, result.pending, result.error.isEmpty() ? "" : ": ",
                qPrintable(result.error), seconds / 10.0, result.sent / seconds);
    QProcess::execute(script, {"stop", info});
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    benchWrite(dir.path());
    benchHistory(dir.path());
    benchSync(dir.path());
    return 0;
}
