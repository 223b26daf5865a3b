// Figures of the station records against their budgets and floors:
//  - writing a record (begun, then finished with 20 checks and a 4 KiB log): what the run
//    waits for against the 5 ms a run may spend on it and against one fsync of this disk
//    (the writer thread does the commits off the run's path), and the writer's own work
//    against its floor of two durable commits;
//  - listing one unit's history among 100,000 records against 50 ms;
//  - syncing 10,000 records (10 checks each) to a PostgreSQL server on this machine
//    against 10 s; the server is the test run's own (tests/records/postgres.sh).
#include "holvar/recordscommand.h"
#include "records/recorder.h"
#include "records/recordsettings.h"
#include "records/recordstore.h"
#include "records/recorduploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Holvar::RecordsCommand;
using namespace Records;

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One 4 KiB block appended to a file and made durable with fdatasync, as a commit in
// write-ahead logging does at the least: the floor of one durable commit on this disk.
double fsyncMs(const QString &folder)
{
    std::vector<double> times;
    const QByteArray path = QDir(folder).filePath("fsync.probe").toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray block(4096, 'p');
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (::pwrite(fd, block.constData(), block.size(), off_t(i) * block.size()) < 0 ||
            ::fdatasync(fd) != 0) {
            ::close(fd);
            return -1;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
    return median(times);
}

const ModuleInfo Module{"COM3", "/dev/ttyUSB0", "KM220 V2.1", "KM220-A", "SN1"};

// What one run adds to a record: 20 checks and a 4 KiB log.
void fillRun(Recorder &recorder)
{
    for (int c = 0; c < 20; ++c)
        recorder.addCheck({"V", "B4/00", QString::number(c, 16), "000000", "000000", "pass"});
    recorder.appendLog(QString(4096, QChar('x')));
}

// The run's own work between its record's begin and end; a real run takes seconds.
constexpr int RunMs = 30;

// The same checks and log told as a run tells them, spread over its work: the record in
// progress is written meanwhile, off the run's path. The time spent telling is the run's.
double runAndFill(Recorder &recorder)
{
    double telling = 0;
    for (int c = 0; c < 20; ++c) {
        QThread::usleep(RunMs * 1000 / 20);
        QElapsedTimer clock;
        clock.start();
        recorder.addCheck({"V", "B4/00", QString::number(c, 16), "000000", "000000", "pass"});
        recorder.appendLog(QString(4096 / 20, QChar('x')));
        telling += clock.nsecsElapsed() / 1e6;
    }
    return telling;
}

struct RunTimes
{
    std::vector<double> onPath;    // what the run itself waits: begin, telling, queueing the finish
    std::vector<double> collected; // the wait for the result after the run's texts
    std::vector<double> after;     // a writer of the run's own stopping (the file closed)
};

void printRun(const char *what, const RunTimes &times, double fsync)
{
    const double path = median(times.onPath);
    std::printf("  %s: the run waits median %.3f ms (max %.3f): %.3f of the 5 ms budget, "
                "x%.2f of one fsync; result collected after the run's texts %.2f ms",
                what, path, *std::max_element(times.onPath.begin(), times.onPath.end()), path / 5.0,
                fsync > 0 ? path / fsync : 0.0, median(times.collected));
    if (!times.after.empty())
        std::printf(", the writer stopping afterwards %.2f ms", median(times.after));
    std::printf("\n");
}

void benchWrite(const QString &folder)
{
    const QString path = QDir(folder).filePath("write.sqlite");
    const QString image = QDir(folder).filePath("image.enc");
    {
        QFile file(image);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < 8192; ++i)
            file.write(QByteArray::number(i * 2047 % 16777216) + "\r\n");
    }
    const double fsync = fsyncMs(folder);
    std::printf("write a record (20 checks, a 4 KiB log, one %lld-byte input file; the run "
                "itself takes %d ms); one fsync (4 KiB appended, fdatasync) on this disk: %.3f "
                "ms\n",
                QFileInfo(image).size(), RunMs, fsync);
    std::vector<double> hashing;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        InputFile::fromPath("image", image);
        hashing.push_back(clock.nsecsElapsed() / 1e6);
    }

    // A window: one writer thread kept across the runs.
    RunTimes window;
    std::vector<double> writerWork;
    {
        RecordWriter writer(path);
        for (int i = 0; i < 41; ++i) {
            QElapsedTimer clock;
            clock.start();
            Recorder recorder(Kind::Test, "bench", "1.0", writer);
            recorder.beginWithFiles(Module, {{"image", image}});
            const double begun = clock.nsecsElapsed() / 1e6;
            const double telling = runAndFill(recorder);
            clock.restart();
            recorder.queueFinish(Outcome::Complete, Verdict::Pass);
            const double queued = clock.nsecsElapsed() / 1e6;
            clock.restart();
            if (!recorder.result().stored)
                std::printf("  record %d was not stored\n", i);
            const double collected = clock.nsecsElapsed() / 1e6;
            if (i == 0)
                continue; // the first lays out the file
            window.onPath.push_back(begun + telling + queued);
            window.collected.push_back(collected);
        }
        // The writer's own work for one record: both commits and the digest, back to back.
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer clock;
            clock.start();
            Recorder recorder(Kind::Test, "bench", "1.0", writer);
            recorder.beginWithFiles(Module, {{"image", image}});
            fillRun(recorder);
            recorder.finish(Outcome::Complete, Verdict::Pass);
            writerWork.push_back(clock.nsecsElapsed() / 1e6);
        }
    }

    // A command-line run: a recorder with a writer of its own, which opens the file.
    RunTimes own;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto recorder = std::make_unique<Recorder>(Kind::Test, "bench", "1.0", path);
        recorder->beginWithFiles(Module, {{"image", image}});
        const double begun = clock.nsecsElapsed() / 1e6;
        const double telling = runAndFill(*recorder);
        clock.restart();
        recorder->queueFinish(Outcome::Complete, Verdict::Pass);
        const double queued = clock.nsecsElapsed() / 1e6;
        clock.restart();
        recorder->result();
        own.collected.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        recorder.reset();
        own.after.push_back(clock.nsecsElapsed() / 1e6);
        own.onPath.push_back(begun + telling + queued);
    }

    // For comparison: writing on the run's own thread, as before the writer thread.
    std::vector<double> direct;
    {
        RecordStore store;
        store.open(path);
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer clock;
            clock.start();
            Recorder recorder(Kind::Test, "bench", "1.0", store);
            recorder.begin(Module, {InputFile::fromPath("image", image)});
            const double begun = clock.nsecsElapsed() / 1e6;
            fillRun(recorder);
            clock.restart();
            recorder.finish(Outcome::Complete, Verdict::Pass);
            direct.push_back(begun + clock.nsecsElapsed() / 1e6);
        }
    }
    printRun("a window's run (writer kept open)", window, fsync);
    printRun("a command-line run (writer of its own)", own, fsync);
    std::printf("  the writer's work for one record (digest, two durable commits): median %.2f "
                "ms, x%.1f of two fsyncs; the input's digest %.2f ms of it\n",
                median(writerWork), fsync > 0 ? median(writerWork) / (2 * fsync) : 0.0,
                median(hashing));
    std::printf("  before, writing on the run's thread: the run waited median %.2f ms (%.2f of "
                "the budget)\n",
                median(direct), median(direct) / 5.0);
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
    // The README's set-up: the administrator's sync makes the tables as their owner.
    server.user = "holvar_admin";
    server.database = "holvar";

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
    // "records_bench write sync" runs those parts alone; no argument runs all.
    const QStringList parts = app.arguments().mid(1);
    auto wanted = [&parts](const char *part) {
        return parts.isEmpty() || parts.contains(QLatin1String(part));
    };
    if (wanted("write"))
        benchWrite(dir.path());
    if (wanted("history"))
        benchHistory(dir.path());
    if (wanted("sync"))
        benchSync(dir.path());
    return 0;
}
