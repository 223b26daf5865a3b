// Figures of "holvar serve" and "holvar records report" against their budgets: /api/yield,
// the overview page and the report under 100 ms with 100,000 records in the station's
// SQLite file, under 500 ms with 1,000,000 on the line's PostgreSQL server, for the default
// week, a week inside the data, the last day and all 75 days; and the server's resident
// memory as the records grow (it should stay flat: the figures come from aggregate
// queries). The records are made in the database itself, spread over 75 days up to now, as
// a line has them (see generateSql): 85 % tests, 10 % updates, 5 % runs, on 8 stations and
// 5 SKUs, retests days and weeks apart, incomplete runs. Prints the queries' plans.
#include "records/recordqueries.h"
#include "records/recordstore.h"
#include "records/recorduploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace Records;

namespace {
constexpr int SpanDays = 74; // and today: 75 days

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The records i = from .. to-1, in one dialect's SQL: times are written per database. As a
// line has them: one test in seven is a retest of a unit tested 1 to 21 days before (at
// whichever station: a unit tested at two stations), a failed unit is often retested at
// once, 4 % of the tests end before a verdict (another program held the port, no module,
// cancelled, interrupted ...) and 1 % lose their module; 2 % have no serial.
QStringList generateSql(bool postgres, qint64 from, qint64 to, qint64 total, qint64 startEpoch)
{
    const double step = SpanDays * 86400.0 / double(total);
    const qint64 perDay = total / SpanDays;
    const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT CAST(%1 AS bigint) UNION ALL "
                                     "SELECT i + 1 FROM n WHERE i < %2) ")
                          .arg(from)
                          .arg(to - 1);
    const QString started =
        postgres ? QStringLiteral("to_timestamp(%1 + i * %2)").arg(startEpoch).arg(step, 0, 'f', 6)
                 : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', %1 + i * %2, 'unixepoch')")
                       .arg(startEpoch)
                       .arg(step, 0, 'f', 6);
    const QString id =
        QStringLiteral("'00000000-0000-4000-8000-' || CAST(100000000000 + i AS text)");
    const QString recordId = postgres ? QStringLiteral("CAST(%1 AS uuid)").arg(id) : id;
    const QString kind = QStringLiteral(
        "CASE WHEN (i * 7919) % 100 < 85 THEN 'test' WHEN (i * 7919) % 100 < 95 THEN 'update' "
        "ELSE 'run' END");
    const QString failing = QStringLiteral("((i * 2654435761) % 1000 < 80)");
    // The unit: its own (two records in a row share one: a failed unit retested at once),
    // or one tested days or weeks before.
    const QString earlier =
        QStringLiteral("(i - ((1 + (i * 13) % 21) * %1 + (i * 37) % %1))").arg(perDay);
    const QString unit =
        QStringLiteral("(CASE WHEN i %% 7 = 3 AND %1 >= 0 THEN %1 ELSE i END * 5 / 6)")
            .arg(earlier)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString incomplete = QStringLiteral("((i * 7) % 100 < 4)");
    const QString outcome =
        QStringLiteral("CASE WHEN %1 <> 'test' THEN 'complete' WHEN %2 THEN CASE (i * 3) % 6"
                       " WHEN 0 THEN 'error' WHEN 1 THEN 'bad input' WHEN 2 THEN 'no module'"
                       " WHEN 3 THEN 'cancelled' WHEN 4 THEN 'interrupted' ELSE 'aborted' END"
                       " WHEN (i * 7) % 100 = 4 THEN 'device lost' ELSE 'complete' END")
            .arg(kind, incomplete);
    const QString verdict =
        QStringLiteral("CASE WHEN %1 = 'update' THEN CASE WHEN (i * 13) % 100 < 3 THEN 'fail'"
                       " ELSE 'pass' END WHEN %2 THEN 'none' WHEN (i * 7) % 100 = 4 THEN 'fail'"
                       " WHEN %3 THEN 'fail' ELSE 'pass' END")
            .arg(kind, incomplete, failing);
    // A run that found the port held has no SKU.
    const QString sku = QStringLiteral("CASE WHEN %1 AND (i * 3) % 6 = 0 THEN '' ELSE 'KM' ||"
                                       " CAST(200 + (%2 % 5) * 10 AS text) || '-A' END")
                            .arg(incomplete, unit);
    const QString extra = postgres ? QStringLiteral(", digest") : QString();
    const QString extraValue = postgres ? QStringLiteral(", 'bench'") : QString();
    QStringList sql;
    sql << n + QStringLiteral(
                   "INSERT INTO records (id, schema_version, kind, station, sequence, operator,"
                   " tool, tool_version, retry_of, port, device, identification, sku, serial,"
                   " started_utc, ended_utc, utc_offset_s, duration_ms, outcome, verdict, error,"
                   " log%1) SELECT %2, 2, %3, 'line2-st' || CAST(1 + i % 8 AS text), i / 8 + 1,"
                   " 'op', 'tessel', '1', '', 'COM3', '/dev/ttyS3', 'HLV K220 Module', %4,"
                   " CASE WHEN (i * 31) % 100 < 2 THEN '' ELSE 'SN-' || CAST(%5 AS text) END,"
                   " %6, %6, 0, 1200, %7, %8, '', 'log of a run'%9 FROM n")
                   .arg(extra, recordId, kind, sku, unit, started,
                        postgres ? outcome : QStringLiteral("'in progress'"), verdict, extraValue);
    // Four checks of each test and run; the failing one reads a wrong word at one of 7
    // addresses.
    sql << n + QStringLiteral(
                   "INSERT INTO checks (record_id, position, command, context, address, expected,"
                   " read_value, outcome) SELECT %1, p.p, CASE p.p WHEN 0 THEN 'W' WHEN 3 THEN 'R'"
                   " ELSE 'V' END, 'B4/00', CASE WHEN p.p = 2 THEN '00' || CAST(10 + (i * 3) % 7 "
                   "AS text)"
                   " ELSE '01FF' END, '123456', '123456', CASE WHEN p.p = 0 THEN 'written'"
                   " WHEN p.p = 3 THEN 'read' WHEN p.p = 2 AND %2 THEN 'fail' ELSE 'pass' END"
                   " FROM n JOIN (SELECT 0 AS p UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL"
                   " SELECT 3) p ON %3 <> 'update'")
                   .arg(recordId, failing, kind);
    sql << n + QStringLiteral(
                   "INSERT INTO phases (record_id, position, name, outcome, checks, words,"
                   " first_failing_address) SELECT %1, p.p, p.name, CASE WHEN p.p = 3 AND"
                   " (i * 13) % 100 < 3 THEN 'fail' ELSE 'pass' END, 1, 4096, '' FROM n JOIN"
                   " (SELECT 0 AS p, 'blanking' AS name UNION ALL SELECT 1, 'load' UNION ALL"
                   " SELECT 2, 'ready check' UNION ALL SELECT 3, 'verify') p ON %2 = 'update'")
                   .arg(recordId, kind);
    // A station's file takes checks and phases only while their record is in progress: it
    // is finished after them, as a run finishes it.
    if (!postgres)
        sql << QStringLiteral("UPDATE records SET ended_utc = started_utc, outcome = %1"
                              " WHERE outcome = 'in progress'")
                   .arg(QString(outcome)
                            .replace(kind, QStringLiteral("kind"))
                            .replace(QStringLiteral("i "),
                                     QStringLiteral("(CAST(substr(id, 25) AS integer) -"
                                                    " 100000000000) ")));
    return sql;
}

bool runAll(QSqlDatabase db, const QStringList &statements)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            std::printf("  failed: %s\n  %s\n", qPrintable(query.lastError().text()),
                        qPrintable(statement.left(300)));
            return false;
        }
    }
    return true;
}

// Hides the units' summaries from the dashboard (it then reads as from an older file or
// server), or brings them back.
bool setSummariesAside(QSqlDatabase db, bool aside)
{
    return runAll(db, {aside ? QStringLiteral("ALTER TABLE test_runs RENAME TO aside")
                             : QStringLiteral("ALTER TABLE aside RENAME TO test_runs")});
}

qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The processor time the process has used, in ms.
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

struct Serve
{
    QProcess process;
    QString url;
};

bool startServe(Serve &serve, const QStringList &arguments, const QString &configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome);
    serve.process.setProcessEnvironment(environment);
    serve.process.start(HOLVAR_PROGRAM,
                        QStringList{"serve", "--listen", "127.0.0.1:0"} + arguments);
    QByteArray out;
    while (!out.contains('\n') && serve.process.waitForReadyRead(60000))
        out += serve.process.readAllStandardOutput();
    const auto match = QRegularExpression("^Serving (http://[^ ]+/)").match(QString::fromUtf8(out));
    if (!match.hasMatch()) {
        std::printf("  serve did not start: %s\n",
                    serve.process.readAllStandardError().constData());
        return false;
    }
    serve.url = match.captured(1);
    return true;
}

void stopServe(Serve &serve)
{
    ::kill(pid_t(serve.process.processId()), SIGTERM);
    serve.process.waitForFinished(30000);
}

// The median time of a GET over several, the first (cold) one left out.
double timeGet(const QString &url, int *status, int repetitions)
{
    QNetworkAccessManager manager;
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->readAll();
        const double ms = clock.nsecsElapsed() / 1e6;
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        if (i > 0)
            times.push_back(ms);
    }
    return median(times);
}

// The figures' periods: the default week, a week in the middle of the data, the last day,
// and all the days; each as /api/yield and as the page.
struct Request
{
    QString name;
    QString path;
};

QList<Request> requests(qint64 startEpoch)
{
    const QDate first = QDateTime::fromSecsSinceEpoch(startEpoch, Qt::UTC).date();
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QDate middle = first.addDays(SpanDays / 2);
    const QList<std::pair<QString, QString>> periods{
        {QStringLiteral("the last 7 days"), QString()},
        {QStringLiteral("a week inside"),
         QStringLiteral("since=%1&until=%2")
             .arg(middle.toString(Qt::ISODate), middle.addDays(7).toString(Qt::ISODate))},
        {QStringLiteral("the last day"), QStringLiteral("since=") + today.toString(Qt::ISODate)},
        {QStringLiteral("all %1 days").arg(SpanDays + 1),
         QStringLiteral("since=") + first.toString(Qt::ISODate)},
    };
    QList<Request> list;
    for (const auto &[name, query] : periods) {
        const QString q = query.isEmpty() ? QString() : u'?' + query;
        list.append({QStringLiteral("/api/yield, ") + name, QStringLiteral("api/yield") + q});
        list.append({QStringLiteral("/, ") + name, q});
    }
    return list;
}

void measure(const char *where, qint64 records, double budget, const QString &url, qint64 pid,
             qint64 startEpoch)
{
    for (const Request &request : requests(startEpoch)) {
        int status = 0;
        const double cpuBefore = cpuMs(pid);
        const int repetitions = 6;
        const double ms = timeGet(url + request.path, &status, repetitions);
        // The server's own processor time per request: what a machine to itself would wait
        // at least; the shared build machine's load adds the rest.
        const double cpu = (cpuMs(pid) - cpuBefore) / repetitions;
        std::printf("  %-26s %8lld records  %-28s median %7.1f ms (HTTP %d), server processor "
                    "%6.1f ms; budget %.0f ms: %s\n",
                    where, records, qPrintable(request.name), ms, status, cpu, budget,
                    // Over the budget, but not in holvar's own processor time: the shared
                    // machine's load (SQLite works in holvar; PostgreSQL in its server).
                    ms <= budget                                                  ? "within"
                    : QByteArrayView(where).startsWith("SQLite") && cpu <= budget ? "over (load)"
                                                                                  : "OVER");
    }
    std::printf("  %s, %lld records: resident memory of holvar serve %lld KiB\n", where, records,
                rssKiB(pid));
}

// "holvar records report" over the same records, for the default week and all the days:
// the whole program's time, its start included.
void measureReport(const char *where, qint64 records, double budget, const QStringList &source,
                   const QString &configHome, qint64 startEpoch)
{
    const QString first =
        QDateTime::fromSecsSinceEpoch(startEpoch, Qt::UTC).date().toString(Qt::ISODate);
    for (const auto &[name, extra] : {std::pair{QStringLiteral("the last 7 days"), QStringList{}},
                                      std::pair{QStringLiteral("all %1 days").arg(SpanDays + 1),
                                                QStringList{QStringLiteral("--since"), first}}}) {
        std::vector<double> times;
        int status = -1;
        for (int i = 0; i < 4; ++i) {
            QProcess report;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_CONFIG_HOME", configHome);
            report.setProcessEnvironment(environment);
            QElapsedTimer clock;
            clock.start();
            report.start(HOLVAR_PROGRAM, QStringList{"records", "report"} + source + extra);
            report.waitForFinished(120000);
            status = report.exitCode();
            if (i > 0)
                times.push_back(clock.nsecsElapsed() / 1e6);
        }
        const double ms = median(times);
        std::printf("  %-26s %8lld records  records report, %-15s median %7.1f ms (status %d); "
                    "budget %.0f ms: %s\n",
                    where, records, qPrintable(name), ms, status, budget,
                    ms <= budget ? "within" : "OVER");
    }
}

void printPlans(QSqlDatabase db, bool postgres, const Scope &period)
{
    RecordQueries queries(db);
    for (const RecordQueries::Statement &statement : queries.statements(period)) {
        // PostgreSQL cannot prepare an EXPLAIN: the period goes in as literals (our own
        // ISO 8601 texts).
        QString sql = statement.sql;
        for (const QVariant &value : statement.values) {
            const qsizetype at = sql.indexOf(u'?');
            sql.replace(at, 1, u'\'' + value.toString() + u'\'');
        }
        QSqlQuery query(db);
        std::printf("  plan of %s:\n", qPrintable(statement.name));
        if (!query.exec((postgres ? QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ")
                                  : QStringLiteral("EXPLAIN QUERY PLAN ")) +
                        sql)) {
            std::printf("    %s\n", qPrintable(query.lastError().text()));
            continue;
        }
        while (query.next())
            std::printf("    %s\n", qPrintable(postgres ? query.value(0).toString()
                                                        : query.value(3).toString()));
    }
}

QString firstDay(qint64 startEpoch)
{
    return QDateTime::fromSecsSinceEpoch(startEpoch, Qt::UTC).date().toString(Qt::ISODate);
}

QString screenshotPath()
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf("--screenshot");
    return at > 0 ? QFileInfo(arguments.value(at + 1)).absoluteFilePath() : QString();
}

void benchSqlite(const QString &folder, qint64 startEpoch)
{
    const QString config = QDir(folder).filePath("config");
    for (const qint64 count : {10000, 100000}) {
        const QString path = QDir(folder).filePath(QStringLiteral("r%1.sqlite").arg(count));
        {
            RecordStore store; // the file with its layout and indexes, as a station has it
            if (!store.open(path)) {
                std::printf("sqlite: %s\n", qPrintable(store.error()));
                return;
            }
            QSqlDatabase db = store.database();
            QElapsedTimer clock;
            clock.start();
            db.transaction();
            if (!runAll(db, generateSql(false, 0, count, count, startEpoch)))
                return;
            db.commit();
            runAll(db, {"ANALYZE"});
            std::printf("SQLite: %lld records made in %.1f s\n", count, clock.nsecsElapsed() / 1e9);
            if (count == 100000) {
                // The plans of the default week and of all the days.
                Scope week, all;
                QString why;
                periodFromDays({}, {}, QDateTime::currentDateTimeUtc(), &week.period, &why);
                periodFromDays(firstDay(startEpoch), {}, QDateTime::currentDateTimeUtc(),
                               &all.period, &why);
                std::printf("  the last 7 days:\n");
                printPlans(db, false, week);
                std::printf("  all the days:\n");
                printPlans(db, false, all);
            }
        }
        if (count == 10000) {
            // The same records as an older file has them, without the list of tests: the
            // figures from the records alone (slow, and only for a small file).
            RecordStore store;
            store.open(path);
            if (!setSummariesAside(store.database(), true))
                return;
            Serve alone;
            if (!startServe(alone, {"--records", path}, config))
                return;
            measure("SQLite (records alone)", count, 100, alone.url, alone.process.processId(),
                    startEpoch);
            stopServe(alone);
            if (!setSummariesAside(store.database(), false))
                return;
        }
        Serve serve;
        if (!startServe(serve, {"--records", path}, config))
            return;
        measure("SQLite", count, 100, serve.url, serve.process.processId(), startEpoch);
        measureReport("SQLite", count, 100, {"--records", path}, config, startEpoch);
        // The README's picture of the overview: "dashboard_bench sqlite --screenshot FILE".
        const QString screenshot = screenshotPath();
        if (count == 10000 && !screenshot.isEmpty()) {
            QTemporaryDir profile;
            const int status = QProcess::execute(
                "/usr/bin/chromium",
                {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--hide-scrollbars", "--user-data-dir=" + profile.path(),
                 "--window-size=1280,1700", "--screenshot=" + screenshot, serve.url});
            std::printf("  screenshot of the overview: %s (chromium status %d)\n",
                        qPrintable(screenshot), status);
        }
        stopServe(serve);
    }
}

void benchPostgres(const QString &folder, qint64 startEpoch)
{
    const QString info = QDir(folder).filePath("postgres.info");
    const QString script = QStringLiteral(RECORDS_POSTGRES_SCRIPT);
    if (QProcess::execute(script, {"start", info}) != 0) {
        std::printf("PostgreSQL: the server did not start\n");
        return;
    }
    QFile infoFile(info);
    infoFile.open(QIODevice::ReadOnly);
    const QString host = QString::fromUtf8(infoFile.readAll()).trimmed();
    const QString config = QDir(folder).filePath("pgconfig");
    QDir().mkpath(config + "/Holvar");
    {
        QFile conf(config + "/Holvar/records.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("[Records]\nServerHost=%1\nServerDatabase=postgres\n"
                                  "ServerUser=holvar\n")
                       .arg(host)
                       .toUtf8());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench");
        db.setHostName(host);
        db.setDatabaseName("postgres");
        db.setUserName("holvar");
        if (!db.open() || !runAll(db, RecordUploader::serverSchema())) {
            std::printf("PostgreSQL: %s\n", qPrintable(db.lastError().text()));
            QProcess::execute(script, {"stop", info});
            return;
        }
        const qint64 total = 1000000;
        qint64 made = 0;
        for (const qint64 count : {100000, 1000000}) {
            QElapsedTimer clock;
            clock.start();
            // The 1,000,000 are the same days, more densely: made in steps of 100,000.
            for (qint64 from = made; from < count; from += 100000)
                if (!runAll(db, generateSql(true, from, from + 100000,
                                            count == total ? total : count, startEpoch)))
                    break;
            made = count;
            runAll(db, {"VACUUM ANALYZE records", "VACUUM ANALYZE checks", "VACUUM ANALYZE phases",
                        "VACUUM ANALYZE test_runs", "VACUUM ANALYZE failures"});
            std::printf("PostgreSQL: %lld records made in %.1f s\n", count,
                        clock.nsecsElapsed() / 1e9);
            Serve serve;
            if (!startServe(serve, {}, config))
                break;
            measure("PostgreSQL", count, 500, serve.url, serve.process.processId(), startEpoch);
            measureReport("PostgreSQL", count, 500, {}, config, startEpoch);
            stopServe(serve);
            if (count == total) {
                Scope week; // the dashboard's default: the last 7 UTC days
                QString why;
                periodFromDays({}, {}, QDateTime::currentDateTimeUtc(), &week.period, &why);
                printPlans(db, true, week);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench");
    // "--keep" leaves the server running for a look with psql.
    if (QCoreApplication::arguments().contains("--keep"))
        std::printf("PostgreSQL left running: psql -h %s -U holvar postgres\n", qPrintable(host));
    else
        QProcess::execute(script, {"stop", info});
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures as they come, into a file too
    QTemporaryDir dir;
    // "--keep" leaves the made records for a look with sqlite3 or psql.
    dir.setAutoRemove(!app.arguments().contains("--keep"));
    if (!dir.autoRemove())
        std::printf("records kept in %s\n", qPrintable(dir.path()));
    const qint64 startEpoch = QDateTime::currentSecsSinceEpoch() - SpanDays * 86400LL;
    const QStringList which = app.arguments().mid(1);
    if (which.isEmpty() || which.contains("sqlite"))
        benchSqlite(dir.path(), startEpoch);
    if (which.isEmpty() || which.contains("postgres"))
        benchPostgres(dir.path(), startEpoch);
    return 0;
}
