#include "tests/dashboard/dashboardsupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <csignal>

// The dashboard and the report reading the line's PostgreSQL server (the test run's own, a
// database per test) with a role that may only SELECT: the same answers as from the
// station's file the records came from.

namespace {

QString serverFolder()
{
    QFile info(qEnvironmentVariable("RECORDS_POSTGRES_INFO"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(info.readAll()).trimmed();
}

// Runs the statements as the server's owner in this database.
void administer(const QString &host, const QString &database, const QStringList &statements)
{
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        db.setHostName(host);
        db.setDatabaseName(database);
        db.setUserName("holvar");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

void useServer(const QString &host, const QString &database, const QString &user)
{
    QSettings settings(QSettings::UserScope, "Holvar", "records");
    settings.setValue("Records/ServerHost", host);
    settings.setValue("Records/ServerDatabase", database);
    settings.setValue("Records/ServerUser", user);
}

} // namespace

namespace {
// The figure on one of the overview's cards (a link to the units behind it).
QString card(const QByteArray &page, const char *id)
{
    const QRegularExpression figure(
        QStringLiteral("<b id=\"%1\"><a [^>]*>([^<]*)</a></b>").arg(QLatin1String(id)));
    return figure.match(QString::fromUtf8(page)).captured(1);
}
} // namespace

TEST_F(DashboardTest, ServerAnswersAsTheStationFileWithSelectOnly)
{
    const QString host = serverFolder();
    ASSERT_FALSE(host.isEmpty()) << "the test run's PostgreSQL server is not running "
                                    "(RECORDS_POSTGRES_INFO)";
    const QString database = "d" + QUuid::createUuid().toString(QUuid::Id128);
    const QString viewer = "v" + QUuid::createUuid().toString(QUuid::Id128);
    // The README's database (tests/records/postgres.sh), under this test's name; the
    // administrator's sync makes its tables.
    ASSERT_NO_FATAL_FAILURE(administer(
        host, "postgres", {"CREATE DATABASE " + database + " OWNER holvar_owner TEMPLATE holvar"}));
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    useServer(host, database, "holvar_admin");
    const HolvarResult sync = holvar({"records", "sync"});
    ASSERT_EQ(sync.status, 0) << sync.err.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        administer(host, database, {"CREATE ROLE " + viewer + " LOGIN IN ROLE holvar_viewer"}));
    useServer(host, database, viewer);

    QProcess fromFile, fromServer;
    const QString fileUrl =
        startServe(fromFile, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    const QString serverUrl = startServe(fromServer, {"--listen", "127.0.0.1:0"});
    ASSERT_FALSE(fileUrl.isEmpty());
    ASSERT_FALSE(serverUrl.isEmpty());

    const QString hostile = QString::fromLatin1(QUrl::toPercentEncoding(HostileSerial));
    for (const QString &resource :
         {QStringLiteral("api/yield?by=sku"), QStringLiteral("api/yield?by=station"),
          QStringLiteral("api/yield?by=day"), QStringLiteral("api/pareto"),
          QStringLiteral("api/units/SN-2"), "api/units/" + hostile}) {
        SCOPED_TRACE(resource.toStdString());
        const HttpAnswer file = httpRequest("GET", fileUrl + resource);
        const HttpAnswer server = httpRequest("GET", serverUrl + resource);
        ASSERT_EQ(server.status, 200) << server.body.toStdString();
        EXPECT_FALSE(jsonArray(server).isEmpty());
        EXPECT_EQ(jsonArray(server), jsonArray(file));
    }
    // A whole record with its checks and log, and the overview, from the server.
    const QJsonArray history = jsonArray(httpRequest("GET", serverUrl + "api/units/" + hostile));
    const QString recordPath = "records/" + history[0]["id"].toString();
    const HttpAnswer record = httpRequest("GET", serverUrl + recordPath);
    EXPECT_EQ(record.status, 200);
    EXPECT_TRUE(record.body.contains("<h2>Checks</h2>")) << record.body.toStdString();
    EXPECT_TRUE(record.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_EQ(record.body, httpRequest("GET", fileUrl + recordPath).body);
    const HttpAnswer overview = httpRequest("GET", serverUrl);
    EXPECT_EQ(overview.status, 200);
    EXPECT_EQ(card(overview.body, "units"), "3");
    // No setting of the server shows on a page.
    EXPECT_FALSE(overview.body.contains(host.toUtf8()));
    EXPECT_FALSE(overview.body.contains(viewer.toUtf8()));

    // The report reads the server too, and says the same.
    const HolvarResult fromServerReport = holvar({"records", "report", "--json"});
    const HolvarResult fromFileReport =
        holvar({"records", "report", "--json", "--records", recordsFile()});
    ASSERT_EQ(fromServerReport.status, 0) << fromServerReport.err.toStdString();
    EXPECT_EQ(fromServerReport.out, fromFileReport.out);

    // The overview makes its groupings in one pass on the server: a unit tested on two
    // stations and two days must count in each with its first and last test there. SN-2's
    // tests come again a day earlier on another station, both passing.
    ASSERT_NO_FATAL_FAILURE(administer(
        host, database,
        {"CREATE TEMP TABLE again AS SELECT * FROM records WHERE serial = 'SN-2'",
         "UPDATE again SET id = gen_random_uuid(), station = 'line2-other', sequence = sequence"
         " + 1000, started_utc = started_utc - interval '1 day', verdict = 'pass'",
         "INSERT INTO records SELECT * FROM again"}));
    const QString page = QString::fromUtf8(httpRequest("GET", serverUrl).body);
    for (const QString &by : {QStringLiteral("sku"), QStringLiteral("station")}) {
        const QJsonArray rows = jsonArray(httpRequest("GET", serverUrl + "api/yield?by=" + by));
        EXPECT_EQ(rows.size(), 2);
        // The page's table as CSV holds the API's figures.
        const QString csv =
            QString::fromUtf8(httpRequest("GET", serverUrl + "?format=csv&table=" + by).body);
        for (const QJsonValue &row : rows) {
            const QString line = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\r\n")
                                     .arg(row["key"].toString())
                                     .arg(row["units"].toInteger())
                                     .arg(row["firstPassYield"].toDouble(), 0, 'f', 4)
                                     .arg(row["finalYield"].toDouble(), 0, 'f', 4)
                                     .arg(row["firstPassUnits"].toInteger())
                                     .arg(row["finalPassUnits"].toInteger())
                                     .arg(row["runs"].toInteger())
                                     .arg(row["incompleteRuns"].toInteger());
            EXPECT_TRUE(csv.contains(line)) << line.toStdString() << "\n" << csv.toStdString();
        }
    }
    // Over the whole period SN-2's first test is now the earlier pass: 2 of 3 passed first.
    EXPECT_EQ(card(page.toUtf8(), "first-pass-yield"), "66.7&nbsp;%");
    EXPECT_EQ(card(page.toUtf8(), "final-yield"), "66.7&nbsp;%");

    EXPECT_EQ(stopServe(fromServer, SIGTERM), 0);
    EXPECT_EQ(stopServe(fromFile, SIGTERM), 0);
}

TEST_F(DashboardTest, OlderServerGetsUnitSummariesFromItsOwnersSync)
{
    const QString host = serverFolder();
    ASSERT_FALSE(host.isEmpty()) << "the test run's PostgreSQL server is not running "
                                    "(RECORDS_POSTGRES_INFO)";
    const QString database = "d" + QUuid::createUuid().toString(QUuid::Id128);
    const QString station = "s" + QUuid::createUuid().toString(QUuid::Id128);
    const QString viewer = "v" + QUuid::createUuid().toString(QUuid::Id128);
    // The README's database (tests/records/postgres.sh), under this test's name; the
    // administrator's sync makes its tables.
    ASSERT_NO_FATAL_FAILURE(administer(
        host, "postgres", {"CREATE DATABASE " + database + " OWNER holvar_owner TEMPLATE holvar"}));
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    useServer(host, database, "holvar_admin");
    ASSERT_EQ(holvar({"records", "sync"}).status, 0);
    // As a server made before the summaries: its records, more of them (SN-2 again a day
    // earlier on another station, so that the units straddle days), and no summaries. A
    // station that may insert and read records, and a viewer, as the administrator made them.
    ASSERT_NO_FATAL_FAILURE(administer(
        host, database,
        {"DROP TRIGGER records_test_runs ON records", "DROP FUNCTION test_runs_add()",
         "DROP TABLE test_runs", "DROP TRIGGER checks_failures ON checks",
         "DROP TRIGGER phases_failures ON phases", "DROP FUNCTION failures_add_checks()",
         "DROP FUNCTION failures_add_phases()", "DROP TABLE failures",
         "CREATE TEMP TABLE again AS SELECT * FROM records WHERE serial = 'SN-2'",
         "UPDATE again SET id = gen_random_uuid(), station = 'line2-other', sequence = sequence"
         " + 1000, started_utc = started_utc - interval '1 day', verdict = 'pass'",
         "INSERT INTO records SELECT * FROM again", "CREATE ROLE " + station + " LOGIN",
         "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + station,
         "CREATE ROLE " + viewer + " LOGIN IN ROLE holvar_viewer",
         "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + viewer}));

    // The station may not add them: it syncs on and says so.
    useServer(host, database, station);
    const HolvarResult stationSync = holvar({"records", "sync"});
    EXPECT_EQ(stationSync.status, 0) << stationSync.err.toStdString();
    EXPECT_TRUE(stationSync.err.contains("has no unit summaries, and this station may not add"))
        << stationSync.err.toStdString();
    // The owner's sync adds them, summing the records already there.
    useServer(host, database, "holvar_admin");
    const HolvarResult ownerSync = holvar({"records", "sync"});
    EXPECT_EQ(ownerSync.status, 0) << ownerSync.err.toStdString();
    EXPECT_FALSE(ownerSync.err.contains("unit summaries")) << ownerSync.err.toStdString();

    // The owner reads the summaries; the viewer, granted SELECT before they existed, reads
    // the records alone: the same figures, for periods that cut SN-2's tests apart or not.
    QProcess summarised, alone;
    const QString summarisedUrl = startServe(summarised, {"--listen", "127.0.0.1:0"});
    useServer(host, database, viewer);
    const QString aloneUrl = startServe(alone, {"--listen", "127.0.0.1:0"});
    ASSERT_FALSE(summarisedUrl.isEmpty());
    ASSERT_FALSE(aloneUrl.isEmpty());
    const QDate today = QDateTime::currentDateTimeUtc().date();
    for (const char *by : {"sku", "station", "day"}) {
        for (int days : {1, 2}) {
            const QString resource =
                QStringLiteral("api/yield?by=%1&since=%2")
                    .arg(QLatin1String(by), today.addDays(1 - days).toString(Qt::ISODate));
            SCOPED_TRACE(resource.toStdString());
            const HttpAnswer withSummaries = httpRequest("GET", summarisedUrl + resource);
            ASSERT_EQ(withSummaries.status, 200) << withSummaries.body.toStdString();
            EXPECT_FALSE(jsonArray(withSummaries).isEmpty());
            EXPECT_EQ(jsonArray(withSummaries), jsonArray(httpRequest("GET", aloneUrl + resource)));
        }
    }
    // Over both days SN-2's first test is the earlier pass elsewhere: 2 of 3 passed first.
    const HttpAnswer overview =
        httpRequest("GET", summarisedUrl + "?since=" + today.addDays(-1).toString(Qt::ISODate));
    EXPECT_EQ(card(overview.body, "first-pass-yield"), "66.7&nbsp;%");
    EXPECT_EQ(stopServe(summarised, SIGTERM), 0);
    EXPECT_EQ(stopServe(alone, SIGTERM), 0);
}
