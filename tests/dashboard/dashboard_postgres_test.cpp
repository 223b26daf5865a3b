#include "tests/dashboard/dashboardsupport.h"

#include <QFile>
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

TEST_F(DashboardTest, ServerAnswersAsTheStationFileWithSelectOnly)
{
    const QString host = serverFolder();
    ASSERT_FALSE(host.isEmpty()) << "the test run's PostgreSQL server is not running "
                                    "(RECORDS_POSTGRES_INFO)";
    const QString database = "d" + QUuid::createUuid().toString(QUuid::Id128);
    const QString viewer = "v" + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_NO_FATAL_FAILURE(administer(host, "postgres", {"CREATE DATABASE " + database}));
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    useServer(host, database, "holvar");
    const HolvarResult sync = holvar({"records", "sync"});
    ASSERT_EQ(sync.status, 0) << sync.err.toStdString();
    ASSERT_NO_FATAL_FAILURE(
        administer(host, database,
                   {"CREATE ROLE " + viewer + " LOGIN",
                    "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + viewer}));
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
    EXPECT_TRUE(overview.body.contains("<b id=\"units\">3</b>"));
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
    auto percent = [](const QJsonValue &fraction) {
        return fraction.isNull() ? QStringLiteral("&ndash;")
                                 : QString::number(fraction.toDouble() * 100.0, 'f', 1) +
                                       QStringLiteral("&nbsp;%");
    };
    for (const QString &by : {QStringLiteral("sku"), QStringLiteral("station")}) {
        const QJsonArray rows = jsonArray(httpRequest("GET", serverUrl + "api/yield?by=" + by));
        EXPECT_EQ(rows.size(), 2);
        for (const QJsonValue &row : rows) {
            const QString line =
                QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td><td class=\"n\">%3</td>"
                               "<td class=\"n\">%4</td><td class=\"n\">%5</td></tr>")
                    .arg(row["key"].toString())
                    .arg(row["units"].toInteger())
                    .arg(percent(row["firstPassYield"]), percent(row["finalYield"]))
                    .arg(row["runs"].toInteger());
            EXPECT_TRUE(page.contains(line)) << line.toStdString() << "\n" << page.toStdString();
        }
    }
    // Over the whole period SN-2's first test is now the earlier pass: 2 of 3 passed first.
    EXPECT_TRUE(page.contains("<b id=\"first-pass-yield\">66.7&nbsp;%</b>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<b id=\"final-yield\">66.7&nbsp;%</b>"));

    EXPECT_EQ(stopServe(fromServer, SIGTERM), 0);
    EXPECT_EQ(stopServe(fromFile, SIGTERM), 0);
}
