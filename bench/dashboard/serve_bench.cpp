// "holvar serve" answering several requests at once, against its budgets: a quick request
// while a long one is made (budget 50 ms), and 200 requests from 8 clients at once on a
// station's file of 100,000 records (all answered, the 95th percentile against the page's
// 100 ms budget). Printed against the budgets, never asserted: the machine is shared.

#include "records/recordstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {
constexpr qint64 RecordCount = 100000;
constexpr int Days = 75;

// 100,000 finished tests over 75 days, 8 stations, 5 SKUs, one in seven a retest of a unit
// weeks later, 8 % failed; straight into the file, its summaries kept by its own triggers.
bool makeRecords(const QString &path, const QDate &first)
{
    {
        Records::RecordStore store;
        if (!store.open(path)) {
            std::printf("  cannot make the records file: %s\n", qPrintable(store.error()));
            return false;
        }
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
    db.setDatabaseName(path);
    QSqlQuery query(db);
    const bool made =
        db.open() && query.exec("BEGIN") &&
        query.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < @LAST)"
                " INSERT INTO records (id, schema_version, kind, station, sequence, operator,"
                " tool, tool_version, sku, serial, started_utc, ended_utc, utc_offset_s,"
                " duration_ms, outcome, verdict)"
                " SELECT printf('%08x-0000-4000-8000-%012x', i, i), 2, 'test',"
                " 'station-' || (i % 8), i / 8 + 1, 'ann', 'tessel', '2.7',"
                " 'KM22' || (i % 5), 'SN-' || CASE WHEN i % 7 = 0 THEN (i * 13) % @LAST ELSE i END,"
                " strftime('%Y-%m-%dT%H:%M:%fZ', '@FIRST', '+' || (i * @SPAN / @LAST) || ' "
                "seconds'),"
                " strftime('%Y-%m-%dT%H:%M:%fZ', '@FIRST', '+' || (i * @SPAN / @LAST + 60) || ' "
                "seconds'),"
                " 0, 60000, 'complete', CASE WHEN i % 13 = 0 THEN 'fail' ELSE 'pass' END"
                " FROM n")
                .replace("@LAST", QString::number(RecordCount - 1))
                .replace("@FIRST", first.toString(Qt::ISODate))
                .replace("@SPAN", QString::number(qint64(Days) * 86400))) &&
        query.exec("COMMIT");
    if (!made)
        std::printf("  cannot fill the records file: %s\n", qPrintable(query.lastError().text()));
    db.close();
    return made;
}

// One GET on a connection of its own; its time in ms, or -1 without a 200.
double get(quint16 port, const QByteArray &target)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    if (!socket.waitForConnected(10000))
        return -1;
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(60000) || socket.bytesAvailable())
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200") ? clock.nsecsElapsed() / 1e6 : -1;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QDate first = QDate::currentDate().addDays(-Days + 1);
    const QString file = folder.filePath("records.sqlite");
    QElapsedTimer clock;
    clock.start();
    if (!makeRecords(file, first))
        return 1;
    std::printf("  %lld records made in %.1f s\n", RecordCount, clock.elapsed() / 1000.0);

    QProcess serve;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    serve.setProcessEnvironment(environment);
    serve.start(HOLVAR_PROGRAM, {"serve", "--listen", "127.0.0.1:0", "--records", file});
    QByteArray out;
    while (!out.contains('\n') && serve.waitForReadyRead(60000))
        out += serve.readAllStandardOutput();
    const auto match =
        QRegularExpression("^Serving http://[^ ]+:(\\d+)/").match(QString::fromUtf8(out));
    if (!match.hasMatch()) {
        std::printf("  serve did not start: %s\n", serve.readAllStandardError().constData());
        return 1;
    }
    const quint16 port = quint16(match.captured(1).toUInt());

    const QByteArray quick = "/api/units/SN-42";
    const QByteArray whole = "/?since=" + first.toString(Qt::ISODate).toLatin1();
    std::vector<double> alone;
    for (int i = 0; i < 8; ++i)
        alone.push_back(get(port, quick));
    double longAlone = get(port, whole);
    longAlone = get(port, whole);

    // The quick request again and again while the long one is made on another connection.
    std::atomic<bool> longDone = false;
    double longTime = 0;
    QThread *longOne = QThread::create([&] {
        longTime = get(port, whole);
        longDone = true;
    });
    longOne->start();
    std::vector<double> during;
    while (!longDone) {
        const double ms = get(port, quick);
        if (!longDone)
            during.push_back(ms);
    }
    longOne->wait();
    delete longOne;
    std::printf("  %-58s median %6.1f ms\n",
                "a unit's records (/api/units/SERIAL) alone:", percentile(alone, 0.5));
    std::printf("  %-58s %6.1f ms\n", "the whole 75 days (/?since=...) alone:", longAlone);
    if (during.empty())
        std::printf("  the long request ended before a quick one was answered (%.1f ms)\n",
                    longTime);
    else
        std::printf("  %-58s max %6.1f ms over %zu; budget 50 ms (%.2f of it)\n",
                    "a unit's records while the whole 75 days are made:", percentile(during, 1.0),
                    during.size(), percentile(during, 1.0) / 50.0);

    // 200 requests from 8 clients at once: the pages and the API of the default week.
    const QList<QByteArray> mix{"/", "/api/yield", "/api/pareto", quick};
    std::vector<double> times(200, -1);
    QList<QThread *> clients;
    clock.restart();
    for (int client = 0; client < 8; ++client) {
        clients.append(QThread::create([&, client] {
            // Bounded in time as well: no new request after two minutes (the figures then
            // say how many were answered).
            for (int i = client; i < 200 && clock.elapsed() < 120000; i += 8)
                times[size_t(i)] = get(port, mix[i % mix.size()]);
        }));
        clients.last()->start();
    }
    for (QThread *client : clients) {
        client->wait();
        delete client;
    }
    const auto answered =
        std::count_if(times.begin(), times.end(), [](double t) { return t >= 0; });
    std::vector<double> made;
    std::copy_if(times.begin(), times.end(), std::back_inserter(made),
                 [](double t) { return t >= 0; });
    std::printf("  200 requests from 8 clients at once: %lld answered 200 in %.1f s; 95th "
                "percentile %.1f ms, budget 100 ms (%.2f of it); slowest %.1f ms\n",
                qint64(answered), clock.elapsed() / 1000.0, percentile(made, 0.95),
                percentile(made, 0.95) / 100.0, percentile(made, 1.0));
    ::kill(pid_t(serve.processId()), SIGTERM);
    serve.waitForFinished(30000);
    return answered == 200 ? 0 : 1;
}
