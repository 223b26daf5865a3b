#include "holvar/recordscommand.h"
#include "records/recordcolumns.h"
#include "records/recordqueries.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QFile>
#include <QMap>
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

// A database of its own on the run's server for each test, and a station pointed at it.
class RecordsSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = serverFolder();
        ASSERT_FALSE(host.isEmpty()) << "the test run's PostgreSQL server is not running "
                                        "(RECORDS_POSTGRES_INFO)";
        database = "t" + QUuid::createUuid().toString(QUuid::Id128);
        QSqlQuery query(connect("postgres"));
        ASSERT_TRUE(query.exec("CREATE DATABASE " + database))
            << query.lastError().text().toStdString();
        useServer(host);
    }

    void TearDown() override
    {
        for (const QString &name : std::as_const(connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    QSqlDatabase connect(const QString &name, const QString &user = "holvar")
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

    void useServer(const QString &serverHost, const QString &user = "holvar")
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
    EXPECT_TRUE(down.err.startsWith("holvar: cannot reach the records server holvar@" +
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

// A line's stations may only insert and select; the tables are the administrator's.
TEST_F(RecordsSync, StationNeedsOnlyInsertAndSelect)
{
    QSqlQuery admin(server());
    const QString role = "station_" + database;
    ASSERT_TRUE(admin.exec("CREATE ROLE " + role + " LOGIN"));
    ASSERT_TRUE(admin.exec("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});

    useServer(host, role);
    const Result noTables = records({"sync"});
    EXPECT_EQ(noTables.status, 5);
    EXPECT_TRUE(noTables.err.contains("has no records tables, and this station may not make them"))
        << noTables.err.toStdString();
    EXPECT_EQ(noTables.out, "Sent 0, already on the server 0, still waiting 1.\n");

    // The administrator's first sync makes the tables; then the station is granted its rights.
    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    useServer(host);
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    ASSERT_TRUE(admin.exec("GRANT INSERT, SELECT ON records, inputs, checks, phases TO " + role));

    useServer(host, role);
    const Result granted = records({"sync"});
    EXPECT_EQ(granted.status, 0) << granted.err.toStdString();
    EXPECT_EQ(granted.out, "Sent 1, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 2);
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

// A batch goes in whole or not at all: a server that refuses the checks of one record
// keeps none of the batch's records, and they all wait.
// A record the server refuses (here: no right to insert its checks) never goes in half:
// it is set aside and reported, the others go on, and --retry sends it once mended.
TEST_F(RecordsSync, RefusedRecordIsSetAsideOthersGoOn)
{
    QSqlQuery admin(server());
    const QString adminFile = fixture.path("admin.sqlite");
    write(adminFile, {RecordsFixture::sampleRecord(Kind::Run, "", Noon)});
    ASSERT_EQ(records({"sync", "--records", adminFile}).status, 0);
    const QString role = "station_" + database;
    ASSERT_TRUE(admin.exec("CREATE ROLE " + role + " LOGIN"));
    ASSERT_TRUE(admin.exec("GRANT INSERT, SELECT ON records, inputs, phases TO " + role));

    Record noChecks = RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon);
    noChecks.checks.clear();
    Record later = RecordsFixture::sampleRecord(Kind::Update, "SN3", Noon.addSecs(120));
    later.checks.clear();
    const QList<Record> written =
        write({noChecks, RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(60)), later});
    useServer(host, role);
    const Result refused = records({"sync"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_TRUE(refused.err.startsWith("holvar: The server refused the record " + written[1].id +
                                       "; it is set aside and later records went on: "))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("permission denied")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("\"holvar records sync --retry\" sends it again"));
    EXPECT_EQ(refused.out, "Sent 2, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM records"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM records WHERE serial = 'SN2'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM phases"), 8);

    // Still set aside at the next sync, and said so; sent once mended and retried.
    const Result again = records({"sync"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.contains("1 record(s) the server refused before are set aside"))
        << again.err.toStdString();
    ASSERT_TRUE(admin.exec("GRANT INSERT, SELECT ON checks TO " + role));
    const Result retried = records({"sync", "--retry"});
    EXPECT_EQ(retried.status, 0) << retried.err.toStdString();
    EXPECT_EQ(retried.out, "Sent 1, already on the server 0, still waiting 0.\n");
    EXPECT_EQ(count("SELECT count(*) FROM checks"), 3 + 3);
}

// Encrypted by default, verified when the station names the CA, plaintext only when the
// settings say so (with a warning on each sync). The run's second server takes TCP on
// loopback with TLS only, under a certificate for "localhost" made by the test script.
TEST_F(RecordsSync, TlsByDefaultVerifiedWithARootCertificatePlaintextOnlyWhenSet)
{
    const QString tls = host + "/tls";
    QFile portFile(host + "/tcp.port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const QString port = QString::fromUtf8(portFile.readAll()).trimmed();
    // The TLS server's own socket, for making and dropping the test's database there.
    const auto tlsAdmin = [&]() {
        QSqlDatabase db = connect("postgres");
        db.close();
        db.setHostName(tls);
        db.setPort(port.toInt());
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    };
    {
        QSqlQuery query(tlsAdmin());
        ASSERT_TRUE(query.exec("CREATE DATABASE " + database))
            << query.lastError().text().toStdString();
    }
    const struct
    {
        QString host;
        QList<std::pair<QString, QString>> keys;
        int status;
        QString says; // on standard error
    } cases[] = {
        {"127.0.0.1", {}, 0, ""}, // require: encrypted, server not verified
        {"localhost", {{"ServerRootCertificate", host + "/server.crt"}}, 0, ""},
        {"127.0.0.1", {{"ServerRootCertificate", host + "/server.crt"}}, 5, "127.0.0.1"},
        {"localhost", {{"ServerRootCertificate", host + "/other-ca.crt"}}, 5, "certificate"},
        {"127.0.0.1", {{"ServerPlaintext", "yes"}}, 5, "unencrypted"},
        {"127.0.0.1",
         {{"ServerOptions", "application_name=probe;sslmode=disable"}},
         3,
         "ServerOptions may not set sslmode"},
    };
    for (const auto &c : cases) {
        write({RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon)});
        QList<std::pair<QString, QString>> keys{{"Station", "bench-7"},
                                                {"ServerHost", c.host},
                                                {"ServerPort", port},
                                                {"ServerDatabase", database},
                                                {"ServerUser", "holvar"}};
        fixture.writeSettings(keys + c.keys);
        const Result sync = records({"sync"});
        const std::string name =
            (c.host + " " + (c.keys.isEmpty() ? "" : c.keys[0].first)).toStdString();
        EXPECT_EQ(sync.status, c.status) << name << sync.err.toStdString();
        EXPECT_TRUE(sync.err.contains(c.says)) << name << sync.err.toStdString();
    }

    // Plaintext where the server allows it (the first server's socket): it goes, and every
    // sync says so.
    fixture.writeSettings({{"Station", "bench-7"},
                           {"ServerHost", host},
                           {"ServerDatabase", database},
                           {"ServerUser", "holvar"},
                           {"ServerPlaintext", "yes"}});
    for (int i = 0; i < 2; ++i) {
        const Result sync = records({"sync"});
        EXPECT_EQ(sync.status, 0) << sync.err.toStdString();
        EXPECT_TRUE(sync.err.startsWith("holvar: warning: records go to holvar@" + host))
            << sync.err.toStdString();
    }
    QSqlQuery drop(tlsAdmin());
    EXPECT_TRUE(drop.exec("DROP DATABASE " + database)) << drop.lastError().text().toStdString();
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
                           {"ServerUser", "holvar"},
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
