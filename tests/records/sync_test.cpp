#include "holvar/recordscommand.h"
#include "records/recordcolumns.h"
#include "records/recordqueries.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Holvar::RecordsCommand;
using namespace Records;

namespace {
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// The folder of the test run's PostgreSQL server (its Unix socket lives there).
QString serverFolder()
{
    QFile info(qEnvironmentVariable("RECORDS_POSTGRES_INFO"));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(info.readAll()).trimmed();
}

struct Result
{
    int status;
    QString out;
    QString err;
};

Result records(const QStringList &args)
{
    Result result;
    QTextStream out(&result.out), err(&result.err);
    result.status = int(runRecordsCommand(args, out, err));
    out.flush();
    err.flush();
    return result;
}

// A record as a station could insert it by hand, and a failed check under a record.
QString recordSql(const QString &id, const QString &station, int sequence, const QString &identity)
{
    return QString("INSERT INTO records (id, digest, schema_version, kind, station, sequence,"
                   " operator, tool, tool_version, retry_of, port, device, identification, sku,"
                   " serial, started_utc, ended_utc, utc_offset_s, duration_ms, outcome, verdict,"
                   " error, log, station_identity) VALUES ('%1', 'd', 2, 'test', '%2', %3,"
                   " 'mallory', 'tessel', '1', '', '', '', '', 'KM', 'SN9', now(), now(), 0, 1,"
                   " 'complete', 'fail', '', '', '%4')")
        .arg(id, station)
        .arg(sequence)
        .arg(identity);
}
QString failedCheckSql(const QString &recordId, int position)
{
    return QString("INSERT INTO checks (record_id, position, command, context, address, expected,"
                   " read_value, outcome) VALUES ('%1', %2, 'V', 'B4/00', '0x0666', '00', '01',"
                   " 'fail')")
        .arg(recordId)
        .arg(position);
}
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The line's server as the README sets it up ("holvar" is the test server's superuser).
const QString Admin = "holvar_admin"; // a member of holvar_owner, which owns the database
const QString Superuser = "holvar";

// A database of its own on the run's server for each test, set up as the README's
// "holvar" (a copy of it, with the same rights), and a station pointed at it.
class RecordsSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = serverFolder();
        ASSERT_FALSE(host.isEmpty()) << "the test run's PostgreSQL server is not running "
                                        "(RECORDS_POSTGRES_INFO)";
        database = "t" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_NO_FATAL_FAILURE(makeDatabase(connect("postgres")));
        useServer(host);
    }

    // The README's database, under this test's name.
    void makeDatabase(QSqlDatabase db)
    {
        QSqlQuery query(db);
        for (const QString &statement :
             {"CREATE DATABASE " + database + " OWNER holvar_owner TEMPLATE holvar",
              "REVOKE ALL ON DATABASE " + database + " FROM PUBLIC",
              "GRANT CONNECT ON DATABASE " + database + " TO holvar_station, holvar_viewer"})
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    // A login role of the test's own in one of the README's groups, dropped with the test's
    // database by nobody: its name is the database's, so that tests never share one.
    QString makeRole(const QString &name, const QString &group)
    {
        const QString role = name + "_" + database;
        QSqlQuery query(server());
        EXPECT_TRUE(query.exec("CREATE ROLE " + role + " LOGIN IN ROLE " + group))
            << query.lastError().text().toStdString();
        return role;
    }

    // The owner maps a station's role to its name and its file's identity, as the README says.
    void mapStation(const QString &role, const QString &station, const QString &file)
    {
        RecordStore store;
        ASSERT_TRUE(store.open(file)) << store.error().toStdString();
        QSqlQuery query(server());
        query.prepare("INSERT INTO station_roles (role, station, station_identity)"
                      " VALUES (?, ?, ?)");
        query.addBindValue(role);
        query.addBindValue(station);
        query.addBindValue(store.stationIdentity());
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    void TearDown() override
    {
        for (const QString &name : std::as_const(connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    QSqlDatabase connect(const QString &name, const QString &user = Superuser)
    {
        const QString connection = QUuid::createUuid().toString();
        connections.append(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        db.setHostName(host);
        db.setDatabaseName(name);
        db.setUserName(user);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    QSqlDatabase server() { return connect(database); }

    void useServer(const QString &serverHost, const QString &user = Admin)
    {
        fixture.writeSettings({{"Station", "bench-7"},
                               {"ServerHost", serverHost},
                               {"ServerDatabase", database},
                               {"ServerUser", user}});
    }

    qint64 count(const QString &sql)
    {
        QSqlQuery query(server());
        EXPECT_TRUE(query.exec(sql) && query.next()) << query.lastError().text().toStdString();
        return query.value(0).toLongLong();
    }

    // Finished records in the station's file, written in the given order.
    QList<Record> write(const QString &path, QList<Record> list)
    {
        RecordStore store;
        EXPECT_TRUE(store.open(path)) << store.error().toStdString();
        for (Record &record : list) {
            Record begun = record;
            begun.outcome = Outcome::InProgress;
            EXPECT_TRUE(store.begin(&begun)) << store.error().toStdString();
            record.sequence = begun.sequence;
            EXPECT_TRUE(store.finish(record)) << store.error().toStdString();
        }
        return list;
    }
    QList<Record> write(QList<Record> list) { return write(fixture.defaultRecordsPath(), list); }

    RecordsFixture fixture;
    QString host;
    QString database;
    QStringList connections;
};
} // namespace

TEST_F(RecordsSync, SendsFinishedRecordsOldestFirstWithTheirRows)
{
    // Written newest first; a run still in progress stays on the station.
    const QList<Record> sent =
        write({RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon.addSecs(120)),
               RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon),
               RecordsFixture::sampleRecord(Kind::Run, "", Noon.addSecs(60))});
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
    Record running = RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(30));
    running.outcome = Outcome::InProgress;
    ASSERT_TRUE(store.begin(&running));

    const Result result = records({"sync"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Sent 3, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 9);
    EXPECT_EQ(count("SELECT count(*) FROM inputs"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM phases"), 4);

    QSqlQuery query(server());
    ASSERT_TRUE(
        query.exec("SELECT id, kind, started_utc, outcome FROM records ORDER BY received_utc"));
    QStringList order;
    while (query.next())
        order.append(query.value(0).toString());
    EXPECT_EQ(order, (QStringList{sent[1].id, sent[2].id, sent[0].id}));
    ASSERT_TRUE(query.exec(QString("SELECT first_failing_address FROM phases WHERE record_id = "
                                   "'%1' AND name = 'verify'")
                               .arg(sent[0].id)) &&
                query.next());
    EXPECT_EQ(query.value(0).toString(), "0x0100");

    EXPECT_EQ(records({"sync"}).out, "Sent 0, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
}

// Values reach the server as they are, whatever characters they hold, and a record with
// more rows than one statement binds keeps them all in order; an interrupted run has no end.
TEST_F(RecordsSync, AwkwardValuesAndManyRowsArriveUnchanged)
{
    Record awkward = RecordsFixture::sampleRecord(Kind::Test, "O'Brien\\?$1", Noon);
    awkward.operatorName = "ann'); DROP TABLE records; --";
    awkward.error = QString("E'\\x00' \"quoted\" ?? :name") + QChar(0) + "after NUL";
    awkward.log = QString::fromUtf8("Prüfung ✓\r\n'\t'$2\n");
    awkward.outcome = Outcome::Interrupted;
    awkward.verdict = Verdict::None;
    awkward.ended = QDateTime();
    awkward.checks.clear();
    for (int i = 0; i < 700; ++i)
        awkward.checks.append({"V", "B4/00", QString::number(i), "0'0", "", "no reply"});
    write({awkward});

    const Result result = records({"sync"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    QSqlQuery query(server());
    ASSERT_TRUE(query.exec("SELECT serial, operator, error, log, ended_utc IS NULL FROM records"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), awkward.serial);
    EXPECT_EQ(query.value(1).toString(), awkward.operatorName);
    // The server's text takes no NUL: it stands as the replacement character.
    EXPECT_EQ(query.value(2).toString(), QString(awkward.error).replace(QChar(0), QChar(0xFFFD)));
    EXPECT_EQ(query.value(3).toString(), awkward.log);
    EXPECT_TRUE(query.value(4).toBool());
    EXPECT_EQ(count("SELECT count(*) FROM checks WHERE address = position::text AND "
                    "expected = '0''0'"),
              700);
}

// The server's tables as a fresh server gets them hold the described columns with their
// types (a column described without a server step would fail every sync), and a record
// read back from the server by the described names is the record the station sent.
TEST_F(RecordsSync, ServerTablesHoldTheDescribedColumnsAndGiveTheRecordBack)
{
    Record sent = RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon);
    sent.retryOf = QUuid::createUuid().toString(QUuid::WithoutBraces);
    sent.inputs.append({"image", "missing.hex", -1, ""});
    sent = write({sent}).first();
    ASSERT_EQ(records({"sync"}).status, 0);

    QSqlDatabase db = server();
    auto columnsOf = [&](const QString &table) {
        QMap<QString, QString> columns;
        QSqlQuery query(db);
        query.prepare("SELECT column_name, data_type FROM information_schema.columns"
                      " WHERE table_schema = current_schema() AND table_name = ?");
        query.addBindValue(table);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next())
            columns.insert(query.value(0).toString(), query.value(1).toString());
        return columns;
    };
    auto list = [](auto columns) {
        QMap<QString, QString> described{{"record_id", "uuid"}, {"position", "integer"}};
        for (const auto &column : columns)
            described.insert(column.name, column.serverType);
        return described;
    };
    // Beside the record, the server keeps its digest, when it came and the station's file.
    QMap<QString, QString> described{{"digest", "text"},
                                     {"received_utc", "timestamp with time zone"},
                                     {"station_identity", "text"}};
    for (const RecordColumn &column : recordColumns()) {
        if (column.isValue())
            described.insert(column.name, column.serverType);
    }
    EXPECT_EQ(columnsOf("records"), described);
    EXPECT_EQ(columnsOf("inputs"), list(inputColumns()));
    EXPECT_EQ(columnsOf("checks"), list(checkColumns()));
    EXPECT_EQ(columnsOf("phases"), list(phaseColumns()));

    Record back;
    RecordQueries queries(db);
    ASSERT_EQ(queries.record(sent.id, &back), RecordQueries::Lookup::Found)
        << queries.error().toStdString();
    EXPECT_EQ(back, sent);
}

TEST_F(RecordsSync, ServerDownThenUpLosesNothing)
{
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon),
           RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon.addSecs(60))});
    useServer(fixture.path("no-server-here"));
    const Result down = records({"sync"});
    EXPECT_EQ(down.status, 5);
    EXPECT_TRUE(down.err.startsWith("holvar: cannot reach the records server " + Admin + "@" +
                                    fixture.path("no-server-here")))
        << down.err.toStdString();
    EXPECT_EQ(down.out, "Sent 0, already on the server 0, still waiting 2.\n");

    useServer(host);
    const Result up = records({"sync"});
    EXPECT_EQ(up.status, 0) << up.err.toStdString();
    EXPECT_EQ(up.out, "Sent 2, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
}

// The uploader stops between the server's commit and the station's mark (the answer was
// lost): the station still thinks the records wait, and the next sync must not double them.
TEST_F(RecordsSync, LostAnswerGivesNoDuplicate)
{
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon),
           RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon.addSecs(60))});
    ASSERT_EQ(records({"sync"}).status, 0);
    {
        RecordStore store;
        ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
        ASSERT_TRUE(QSqlQuery(store.database()).exec("DELETE FROM uploads"));
        EXPECT_EQ(store.pendingCount(), 2);
    }
    const Result again = records({"sync"});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, "Sent 0, already on the server 2, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 6);
}

TEST_F(RecordsSync, DifferentRecordUnderOneIdIsReportedAndWaits)
{
    const QList<Record> first = write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    ASSERT_EQ(records({"sync"}).status, 0);

    // Another station's file holds a different record under the same id.
    Record twin = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon.addSecs(5));
    twin.id = first[0].id;
    twin.verdict = Verdict::Fail;
    const QString otherFile = fixture.path("other.sqlite");
    write(otherFile, {twin, RecordsFixture::sampleRecord(Kind::Run, "", Noon.addSecs(9))});
    const Result result = records({"sync", "--records", otherFile});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.err, "holvar: The server holds a different record under the id " + twin.id +
                              "; it stays waiting.\n");
    EXPECT_EQ(result.out, "Sent 1, already on the server 0, still waiting 1.\n");
    EXPECT_EQ(count(QString("SELECT count(*) FROM records WHERE id = '%1' AND verdict = 'pass'")
                        .arg(twin.id)),
              1);
}

// The README's flow: a station's role may not make the tables; the administrator's sync
// makes them (as the owner); the station's sync is refused, and its records wait, until the
// owner maps its role to its name and identity with the statement the refusal gives; then
// they go, and the station reads back only the ids and digests of its own.
TEST_F(RecordsSync, StationSyncsOnceTheOwnerMapsItsRole)
{
    const QString role = makeRole("station", "holvar_station");
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});

    useServer(host, role);
    const Result noTables = records({"sync"});
    EXPECT_EQ(noTables.status, 5);
    EXPECT_TRUE(noTables.err.contains("has no records tables, and this station may not make them"))
        << noTables.err.toStdString();
    EXPECT_EQ(noTables.out, "Sent 0, already on the server 0, still waiting 1.\n");

    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    useServer(host);
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    EXPECT_EQ(count("SELECT count(*) FROM pg_tables WHERE tablename IN ('records', 'checks',"
                    " 'inputs', 'phases', 'test_runs', 'failures', 'station_roles')"
                    " AND tableowner = 'holvar_owner'"),
              7);

    useServer(host, role);
    const Result unmapped = records({"sync"});
    EXPECT_EQ(unmapped.status, 5);
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.defaultRecordsPath()));
    const QString mapping =
        "INSERT INTO station_roles (role, station, station_identity) VALUES ('" + role +
        "', 'bench-7', '" + store.stationIdentity() + "')";
    EXPECT_TRUE(unmapped.err.contains(mapping)) << unmapped.err.toStdString();
    EXPECT_EQ(unmapped.out, "Sent 0, already on the server 0, still waiting 1.\n");
    EXPECT_EQ(store.pendingCount(), 1); // waiting, not set aside

    ASSERT_TRUE(QSqlQuery(server()).exec(mapping));
    const Result mapped = records({"sync"});
    EXPECT_EQ(mapped.status, 0) << mapped.err.toStdString();
    EXPECT_EQ(mapped.out, "Sent 1, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 3 + 3);
    // The lost-answer path reads its own records' ids and digests: still there.
    ASSERT_TRUE(QSqlQuery(store.database()).exec("DELETE FROM uploads"));
    EXPECT_EQ(records({"sync"}).out, "Sent 0, already on the server 1, still waiting 0.\n");
}

// More records than one batch takes, and logs too long for many in one statement: every
// record arrives once with all its rows, in several batches.
TEST_F(RecordsSync, ManyRecordsGoInSeveralBatches)
{
    QList<Record> many;
    for (int i = 0; i < 450; ++i)
        many.append(RecordsFixture::sampleRecord(i % 2 ? Kind::Update : Kind::Test,
                                                 QString("SN%1").arg(i), Noon.addSecs(i)));
    for (int i = 0; i < 6; ++i) {
        Record longLog = RecordsFixture::sampleRecord(Kind::Run, "", Noon.addSecs(500 + i));
        longLog.log = QString(1024 * 1024, QChar('a' + i));
        many.append(longLog);
    }
    write(many);
    const Result result = records({"sync"});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Sent 456, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 456);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 456 * 3);
    EXPECT_EQ(count("SELECT count(*) FROM phases"), 225 * 4);
    EXPECT_EQ(count("SELECT count(DISTINCT log) FROM records WHERE kind = 'run'"), 6);
    EXPECT_EQ(count("SELECT sum(length(log)) FROM records WHERE kind = 'run'"), 6 * 1024 * 1024);
}

// A record the server refuses for what it holds (here: a constraint the administrator
// added) never goes in half: it is set aside and reported, the others go on, every later
// sync says so and ends with status 5 while it is off the server, and --retry sends it
// once mended.
TEST_F(RecordsSync, RefusedRecordIsSetAsideOthersGoOn)
{
    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    QSqlQuery admin(server());
    ASSERT_TRUE(admin.exec("ALTER TABLE records ADD CONSTRAINT no_sn2 CHECK (serial <> 'SN2')"));

    const QList<Record> written =
        write({RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon),
               RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(60)),
               RecordsFixture::sampleRecord(Kind::Update, "SN3", Noon.addSecs(120))});
    const Result refused = records({"sync"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_TRUE(refused.err.startsWith("holvar: The server refused the record " + written[1].id +
                                       "; it is set aside and later records went on: "))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("no_sn2")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("\"holvar records sync --retry\" sends it again"));
    EXPECT_EQ(refused.out, "Sent 2, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE serial = 'SN2'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 3 * 3);

    // Still set aside at the next sync, said so, and not a sync that went through.
    const Result again = records({"sync"});
    EXPECT_EQ(again.status, 5);
    EXPECT_TRUE(again.err.contains("1 record(s) the server refused before are set aside"))
        << again.err.toStdString();
    ASSERT_TRUE(admin.exec("ALTER TABLE records DROP CONSTRAINT no_sn2"));
    const Result retried = records({"sync", "--retry"});
    EXPECT_EQ(retried.status, 0) << retried.err.toStdString();
    EXPECT_EQ(retried.out, "Sent 1, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 4 * 3);
}

// A server fault that is not about the record (a renamed column, a right taken away) stops
// the sync with status 5 and leaves every record waiting, none set aside; once mended,
// the next sync sends them.
TEST_F(RecordsSync, ServerFaultLeavesTheRecordsWaiting)
{
    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    const struct
    {
        QString fault, mend, says;
    } faults[] = {
        {"ALTER TABLE records RENAME COLUMN log TO log_text",
         "ALTER TABLE records RENAME COLUMN log_text TO log", "\"log\""},
        {"REVOKE INSERT ON checks FROM holvar_owner", "GRANT INSERT ON checks TO holvar_owner",
         "permission denied"},
    };
    int serial = 0;
    for (const auto &f : faults) {
        SCOPED_TRACE(f.fault.toStdString());
        write({RecordsFixture::sampleRecord(Kind::Test, QString("SN%1").arg(++serial), Noon),
               RecordsFixture::sampleRecord(Kind::Test, QString("SN%1").arg(++serial), Noon)});
        QSqlQuery admin(server());
        ASSERT_TRUE(admin.exec(f.fault)) << admin.lastError().text().toStdString();
        const Result faulty = records({"sync"});
        EXPECT_EQ(faulty.status, 5);
        EXPECT_TRUE(faulty.err.contains(f.says)) << faulty.err.toStdString();
        EXPECT_FALSE(faulty.err.contains("set aside")) << faulty.err.toStdString();
        EXPECT_EQ(faulty.out, "Sent 0, already on the server 0, still waiting 2.\n");
        ASSERT_TRUE(admin.exec(f.mend)) << admin.lastError().text().toStdString();
        const Result mended = records({"sync"});
        EXPECT_EQ(mended.status, 0) << mended.err.toStdString();
        EXPECT_EQ(mended.out, "Sent 2, already on the server 0, still waiting 0.\n");
    }
}

// The run's second server: TCP on loopback with TLS only and SCRAM passwords (the README's
// pg_hba.conf), under a certificate for "localhost" made by the test script; holvar_admin's
// password in the script's pgpass file.
class RecordsSyncTls : public RecordsSync
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecordsSync::SetUp());
        QFile portFile(host + "/tcp.port");
        ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
        port = QString::fromUtf8(portFile.readAll()).trimmed();
        qputenv("PGPASSFILE", (host + "/pgpass").toLocal8Bit());
        ASSERT_NO_FATAL_FAILURE(makeDatabase(tlsAdmin()));
    }
    void TearDown() override
    {
        qunsetenv("PGPASSFILE");
        RecordsSync::TearDown();
    }
    // The TLS server's own socket, for making the test's database there.
    QSqlDatabase tlsAdmin()
    {
        QSqlDatabase db = connect("postgres");
        db.close();
        db.setHostName(host + "/tls");
        db.setPort(port.toInt());
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }
    void useTcp(const QString &tcpHost, const QString &tcpPort,
                const QList<std::pair<QString, QString>> &keys)
    {
        fixture.writeSettings(QList<std::pair<QString, QString>>{{"Station", "bench-7"},
                                                                 {"ServerHost", tcpHost},
                                                                 {"ServerPort", tcpPort},
                                                                 {"ServerDatabase", database},
                                                                 {"ServerUser", Admin}} +
                              keys);
    }
    QString port;
};

// Verified by default: without a root certificate a sync over the network is refused and
// says how to set one; with it the server's certificate and name are checked; unverified
// only when the settings say so, with a warning on every sync; plaintext likewise.
TEST_F(RecordsSyncTls, VerifiedByDefaultUnverifiedOrPlaintextOnlyWhenSet)
{
    const struct
    {
        QString host;
        QList<std::pair<QString, QString>> keys;
        int status;
        QString says; // on standard error
    } cases[] = {
        {"127.0.0.1", {}, 3, "set ServerRootCertificate in records.conf"},
        {"localhost", {{"ServerRootCertificate", host + "/server.crt"}}, 0, ""},
        {"127.0.0.1", {{"ServerRootCertificate", host + "/server.crt"}}, 5, "127.0.0.1"},
        {"localhost", {{"ServerRootCertificate", host + "/other-ca.crt"}}, 5, "certificate"},
        {"127.0.0.1", {{"ServerUnverified", "yes"}}, 0, "is not verified"},
        {"127.0.0.1", {{"ServerPlaintext", "yes"}}, 5, "unencrypted"},
        {"localhost",
         {{"ServerRootCertificate", host + "/server.crt"},
          {"ServerOptions", "application_name=probe;sslmode=disable"}},
         3,
         "ServerOptions may not set sslmode"},
    };
    for (const auto &c : cases) {
        const std::string name =
            (c.host + " " + (c.keys.isEmpty() ? "" : c.keys[0].first)).toStdString();
        SCOPED_TRACE(name);
        write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
        useTcp(c.host, port, c.keys);
        const Result sync = records({"sync"});
        EXPECT_EQ(sync.status, c.status) << sync.err.toStdString();
        EXPECT_TRUE(sync.err.contains(c.says)) << sync.err.toStdString();
    }

    // Plaintext where the server allows it (the first server's socket): it goes, and every
    // sync says so.
    fixture.writeSettings({{"Station", "bench-7"},
                           {"ServerHost", host},
                           {"ServerDatabase", database},
                           {"ServerUser", Admin},
                           {"ServerPlaintext", "yes"}});
    for (int i = 0; i < 2; ++i) {
        const Result sync = records({"sync"});
        EXPECT_EQ(sync.status, 0) << sync.err.toStdString();
        EXPECT_TRUE(sync.err.startsWith("holvar: warning: records go to " + Admin + "@" + host))
            << sync.err.toStdString();
    }
}

// A rogue server on the way answers with a self-signed certificate and asks for the
// password in clear: the sync refuses it by default, with the line's CA, and even when the
// settings allow an unverified server (the password goes only into SCRAM bound to the
// channel), and never sends the password.
TEST_F(RecordsSyncTls, RogueServerGetsNoPassword)
{
    QProcess rogue;
    rogue.start("python3", {RECORDS_TEST_SCRIPTS "/hostilenet.py", "rogue", host + "/other-ca.crt",
                            host + "/other-ca.key"});
    ASSERT_TRUE(rogue.waitForReadyRead(10000));
    const QString roguePort = QString::fromUtf8(rogue.readLine()).trimmed();
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    const struct
    {
        QList<std::pair<QString, QString>> keys;
        int status;
        QString says;
    } cases[] = {
        {{}, 3, "cannot be verified"},
        {{{"ServerRootCertificate", host + "/server.crt"}}, 5, "certificate"},
        {{{"ServerUnverified", "yes"}}, 5, "channel binding"},
    };
    QString heard;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        useTcp("localhost", roguePort, c.keys);
        const Result sync = records({"sync"});
        EXPECT_EQ(sync.status, c.status) << sync.err.toStdString();
        EXPECT_TRUE(sync.err.contains(c.says)) << sync.err.toStdString();
        if (c.status == 5) { // the settings were used: the records wait
            EXPECT_EQ(sync.out, "Sent 0, already on the server 0, still waiting 1.\n");
        }
        rogue.waitForReadyRead(500);
        heard += QString::fromUtf8(rogue.readAll());
    }
    rogue.kill();
    rogue.waitForFinished();
    EXPECT_FALSE(heard.contains("CAPTURED")) << heard.toStdString();
    EXPECT_FALSE(heard.contains("admin-secret")) << heard.toStdString();
}

// A connection that stalls in the middle of a sync (a proxy that stops forwarding after
// 4,000 bytes, the connection kept open) ends after the settings' timeout with status 5,
// the records waiting.
TEST_F(RecordsSyncTls, StalledConnectionEndsAfterTheTimeout)
{
    const QList<std::pair<QString, QString>> verified{
        {"ServerRootCertificate", host + "/server.crt"}, {"ServerTimeoutSeconds", "2"}};
    useTcp("localhost", port, verified);
    write({RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    ASSERT_EQ(records({"sync"}).status, 0); // the tables are made
    QProcess proxy;
    proxy.start("python3",
                {RECORDS_TEST_SCRIPTS "/hostilenet.py", "stall", "127.0.0.1", port, "4000"});
    ASSERT_TRUE(proxy.waitForReadyRead(10000));
    const QString proxyPort = QString::fromUtf8(proxy.readLine()).trimmed();
    Record longLog = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    longLog.log = QString(20000, 'x');
    write({longLog});
    useTcp("localhost", proxyPort, verified);
    const Result sync = records({"sync"});
    proxy.kill();
    proxy.waitForFinished();
    EXPECT_EQ(sync.status, 5);
    EXPECT_TRUE(sync.err.contains("did not answer within 2 s")) << sync.err.toStdString();
    EXPECT_EQ(sync.out, "Sent 0, already on the server 0, still waiting 1.\n");
}

// A sync stuck behind a lock on the server ends with status 5 and says why.
TEST_F(RecordsSync, ServerLockEndsTheSyncAfterTheTimeout)
{
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    ASSERT_EQ(records({"sync"}).status, 0); // the server's tables are made
    write({RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(60))});
    QSqlDatabase holder = server();
    QSqlQuery lock(holder);
    ASSERT_TRUE(holder.transaction());
    ASSERT_TRUE(lock.exec("LOCK TABLE records IN ACCESS EXCLUSIVE MODE"))
        << lock.lastError().text().toStdString();
    fixture.writeSettings({{"Station", "bench-7"},
                           {"ServerHost", host},
                           {"ServerDatabase", database},
                           {"ServerUser", Admin},
                           {"ServerTimeoutSeconds", "1"}});
    const Result sync = records({"sync"});
    holder.rollback();
    EXPECT_EQ(sync.status, 5);
    EXPECT_TRUE(sync.err.contains("timeout")) << sync.err.toStdString();
    EXPECT_TRUE(sync.out.contains("still waiting 1")) << sync.out.toStdString();
}

// Each records file has a station identity of its own, kept in the file: two files under
// one station name are told apart on the server, and a copied file's second record under
// one identity and sequence is refused and reported.
TEST_F(RecordsSync, StationIdentityTellsFilesApartAndRefusesACopy)
{
    const QString first = fixture.defaultRecordsPath();
    const QString other = fixture.path("other-pc.sqlite");
    write(first, {RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    write(other, {RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(60))});
    QString identities[2];
    for (int i = 0; i < 2; ++i) {
        RecordStore store;
        ASSERT_TRUE(store.open(i == 0 ? first : other));
        identities[i] = store.stationIdentity();
        EXPECT_EQ(identities[i].size(), 32);
        RecordStore again;
        ASSERT_TRUE(again.open(i == 0 ? first : other));
        EXPECT_EQ(again.stationIdentity(), identities[i]); // kept, never made anew
    }
    EXPECT_NE(identities[0], identities[1]);
    ASSERT_EQ(records({"sync"}).status, 0);
    ASSERT_EQ(records({"sync", "--records", other}).status, 0);
    // Both are "bench-7 #1", told apart by their identities.
    EXPECT_EQ(count("SELECT count(DISTINCT station_identity) FROM records WHERE station = "
                    "'bench-7' AND sequence = 1"),
              2);

    // The first file copied to a second PC: each goes on with sequence 2.
    const QString copy = fixture.path("copy.sqlite");
    ASSERT_TRUE(QFile::copy(first, copy));
    write(first, {RecordsFixture::sampleRecord(Kind::Test, "SN3", Noon.addSecs(120))});
    const QList<Record> copied =
        write(copy, {RecordsFixture::sampleRecord(Kind::Test, "SN4", Noon.addSecs(180))});
    ASSERT_EQ(records({"sync"}).status, 0);
    const Result refused = records({"sync", "--records", copy});
    EXPECT_EQ(refused.status, 5);
    EXPECT_TRUE(refused.err.startsWith("holvar: The server refused the record " + copied[0].id))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("records_station_identity")) << refused.err.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE serial = 'SN4'"), 0);
}

// Item one of the security review: a station's temporary table named like the summaries'
// table, with a trigger of its own. The README's set-up gives a station no temporary
// tables at all; and where an administrator granted them anyway, the owner's functions
// still write only their own table, so the station's trigger never runs with the owner's
// rights: no right gained, no other station's record changed, no check deleted.
TEST_F(RecordsSync, StationTemporaryTableNeverRunsWithTheOwnersRights)
{
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    ASSERT_EQ(records({"sync"}).status, 0); // bench-7's record, by the administrator
    const QString role = makeRole("station", "holvar_station");
    const QString identity(32, 'b');
    ASSERT_TRUE(QSqlQuery(server()).exec(
        QString("INSERT INTO station_roles VALUES ('%1', 'bench-8', '%2')").arg(role, identity)));

    QSqlDatabase station = connect(database, role);
    QSqlQuery attack(station);
    EXPECT_FALSE(attack.exec("CREATE TEMP TABLE probe (a int)")); // the README's set-up
    ASSERT_TRUE(
        QSqlQuery(server()).exec("GRANT TEMPORARY ON DATABASE " + database + " TO " + role));
    for (const QString &statement : {
             QString("CREATE TEMP TABLE failures (started_utc timestamptz, kind text,"
                     " context text, address text, phase text)"),
             QString("GRANT INSERT ON pg_temp.failures TO PUBLIC"),
             QString("CREATE FUNCTION pg_temp.take() RETURNS trigger LANGUAGE plpgsql AS $$"
                     " BEGIN EXECUTE 'GRANT ALL ON records, checks TO ' ||"
                     " quote_ident(session_user); UPDATE records SET verdict = 'fail',"
                     " operator = 'mallory' WHERE station = 'bench-7'; DELETE FROM checks;"
                     " RETURN NULL; END $$"),
             QString("CREATE TRIGGER take AFTER INSERT ON pg_temp.failures FOR EACH STATEMENT"
                     " EXECUTE FUNCTION pg_temp.take()"),
         })
        ASSERT_TRUE(attack.exec(statement)) << attack.lastError().text().toStdString();
    // Its own record with a failed check: the owner's function lists the failure.
    const QString id = newId();
    ASSERT_TRUE(station.transaction());
    EXPECT_TRUE(attack.exec(recordSql(id, "bench-8", 1, identity)))
        << attack.lastError().text().toStdString();
    EXPECT_TRUE(attack.exec(failedCheckSql(id, 0))) << attack.lastError().text().toStdString();
    EXPECT_TRUE(station.commit());

    EXPECT_EQ(count("SELECT count(*) FROM records WHERE station = 'bench-7' AND verdict = 'pass'"
                    " AND operator = 'ann'"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 3 + 1);
    EXPECT_EQ(count("SELECT count(*) FROM failures WHERE address = '0x0666'"), 1);
    EXPECT_EQ(count(QString("SELECT count(*) FROM information_schema.table_privileges WHERE"
                            " grantee = '%1' AND table_schema = 'public'"
                            " AND privilege_type IN ('UPDATE', 'DELETE')")
                        .arg(role)),
              0);
}

// Tables are never made or changed in a superuser's session, which would run whatever a
// station left in its way with every right: the sync says which role to use. The
// administrator's sync makes them, and mends a server made before (functions that search
// the temporary schema first, tables without row-level security).
TEST_F(RecordsSync, SuperuserMayNotMakeOrChangeTheTables)
{
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    useServer(host, Superuser);
    const Result refused = records({"sync"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_TRUE(refused.err.contains("does not make the records server's tables as the superuser "
                                     "holvar"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("member of the role that owns the database (holvar_owner"))
        << refused.err.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM pg_tables WHERE tablename = 'records'"), 0);

    useServer(host);
    ASSERT_EQ(records({"sync"}).status, 0);
    const QString safe = "SELECT count(*) FROM pg_proc WHERE proname IN ('test_runs_add',"
                         " 'failures_add_checks', 'failures_add_phases') AND prosecdef AND"
                         " proconfig = ARRAY['search_path=pg_catalog, public, pg_temp']";
    EXPECT_EQ(count(safe), 3);

    // An older server: its functions search the session's schemas as they were, and its
    // tables let every station write anything.
    QSqlQuery older(server());
    for (const QString &statement : QStringList{
             "ALTER FUNCTION failures_add_checks() SET search_path FROM CURRENT",
             "ALTER FUNCTION test_runs_add() RESET search_path",
             "ALTER TABLE records DISABLE ROW LEVEL SECURITY", "DROP TABLE station_roles CASCADE"})
        ASSERT_TRUE(older.exec(statement)) << older.lastError().text().toStdString();
    useServer(host, Superuser);
    const Result notChanged = records({"sync"});
    EXPECT_EQ(notChanged.status, 5);
    EXPECT_TRUE(notChanged.err.contains("does not change the records server's tables"))
        << notChanged.err.toStdString();
    useServer(host);
    const Result mended = records({"sync"});
    EXPECT_EQ(mended.status, 0) << mended.err.toStdString();
    EXPECT_EQ(count(safe), 3);
    EXPECT_EQ(count("SELECT count(*) FROM pg_class WHERE relname = 'records' AND relrowsecurity"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM station_roles"), 0);
}

// Item three: a station's role writes and reads only as the station its owner mapped to
// it. Another station's name and identity, a check on another station's record or on a
// finished record of its own, a read of others' records, a change or a deletion: each is
// refused by the server. A forged records file synced with another role is refused,
// reported and left waiting, and the real station's record still goes in. The dashboard's
// role reads everything and writes nothing.
TEST_F(RecordsSync, StationCannotForgeReadOrChangeAnothersRecords)
{
    const QString bench7 = makeRole("bench7", "holvar_station");
    const QString bench8 = makeRole("bench8", "holvar_station");
    const QString viewer = makeRole("viewer", "holvar_viewer");
    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    const QString realFile = fixture.defaultRecordsPath();
    const QList<Record> real = write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
    ASSERT_NO_FATAL_FAILURE(mapStation(bench7, "bench-7", realFile));
    const QString identity8(32, '8');
    ASSERT_TRUE(
        QSqlQuery(server()).exec(QString("INSERT INTO station_roles VALUES ('%1', 'bench-8', '%2')")
                                     .arg(bench8, identity8)));
    useServer(host, bench7);
    ASSERT_EQ(records({"sync"}).status, 0);
    RecordStore realStore;
    ASSERT_TRUE(realStore.open(realFile));
    const QString identity7 = realStore.stationIdentity();

    QSqlDatabase station = connect(database, bench8);
    QSqlQuery forger(station);
    const QString own = newId();
    const struct
    {
        QString what;
        QStringList statements; // in one transaction
        QString says;
    } refused[] = {
        {"another station's name and identity, its next sequence",
         {recordSql(newId(), "bench-7", 2, identity7)},
         "row-level security"},
        {"its own name with another station's identity",
         {recordSql(newId(), "bench-8", 1, identity7)},
         "row-level security"},
        {"a check on another station's record",
         {recordSql(newId(), "bench-8", 1, identity8), failedCheckSql(real[0].id, 9)},
         "row-level security"},
        {"a read of every record", {"SELECT * FROM records"}, "permission denied"},
        {"a read of the checks", {"SELECT count(*) FROM checks"}, "permission denied"},
        {"a change", {"UPDATE records SET verdict = 'fail'"}, "permission denied"},
        {"a deletion", {"DELETE FROM checks"}, "permission denied"},
        {"its own record, then a check on it later",
         {recordSql(own, "bench-8", 1, identity8), "COMMIT", "BEGIN", failedCheckSql(own, 0)},
         "row-level security"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what.toStdString());
        ASSERT_TRUE(station.transaction());
        bool failed = false;
        for (const QString &statement : r.statements) {
            if (!forger.exec(statement)) {
                failed = true;
                EXPECT_TRUE(forger.lastError().text().contains(r.says))
                    << forger.lastError().text().toStdString();
                break;
            }
        }
        EXPECT_TRUE(failed);
        station.rollback();
    }
    // What it reads of the records: the ids and digests of its own, and nothing else.
    ASSERT_TRUE(forger.exec("SELECT id::text FROM records"));
    QStringList seen;
    while (forger.next())
        seen.append(forger.value(0).toString());
    EXPECT_EQ(seen, QStringList{own});
    ASSERT_TRUE(forger.exec("SELECT count(*) FROM station_roles") && forger.next());
    EXPECT_EQ(forger.value(0).toInt(), 1);

    // bench-7's file copied and synced with bench-8's role: refused, reported, left waiting;
    // bench-7's own next record (the same sequence) then goes in.
    const QString forgedFile = fixture.path("forged.sqlite");
    ASSERT_TRUE(QFile::copy(realFile, forgedFile));
    write(forgedFile, {RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon.addSecs(60))});
    useServer(host, bench8);
    const Result forged = records({"sync", "--records", forgedFile});
    EXPECT_EQ(forged.status, 5);
    EXPECT_TRUE(forged.err.contains("station_roles")) << forged.err.toStdString();
    EXPECT_FALSE(forged.err.contains("set aside")) << forged.err.toStdString();
    EXPECT_EQ(forged.out, "Sent 0, already on the server 0, still waiting 1.\n");
    write({RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(120))});
    useServer(host, bench7);
    const Result next = records({"sync"});
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(next.out, "Sent 1, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE station = 'bench-7' AND operator = 'ann'"
                    " AND verdict = 'pass' AND station_identity = '" +
                    identity7 + "'"),
              2);

    // The dashboard's role reads every record and writes none.
    QSqlQuery reader(connect(database, viewer));
    ASSERT_TRUE(reader.exec("SELECT count(*) FROM records") && reader.next());
    EXPECT_EQ(reader.value(0).toInt(), 4);
    EXPECT_FALSE(reader.exec(recordSql(newId(), "bench-8", 5, identity8)));
}
