#include "records/recorder.h"
#include "records/recordschema.h"
#include "records/recordsettings.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Records;

namespace {
// A fixed UTC instant. Tests space their records from it with addSecs, so the started times, and
// the order that depends on them, are known in advance.
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// Writes a finished record as a run does: begun, then finished.
void store(RecordStore &store, Record *record)
{
    // The InProgress copy lets begin hand out the station's next sequence. The caller's record
    // keeps its own outcome and takes only that number, so finish stores the finished record under
    // the sequence begin chose.
    Record begun = *record;
    begun.outcome = Outcome::InProgress;
    // An ASSERT in a helper returns only from the helper. The calling test is marked failed but
    // runs on, so its later checks may fail as well.
    ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
    record->sequence = begun.sequence;
    ASSERT_TRUE(store.finish(*record)) << store.error().toStdString();
}

// Gives the first column of the first row. If the statement fails, the expectation reports the
// SQL, and value(0) on a query with no current row gives an invalid QVariant, so the caller's
// comparison fails too.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
    return query.value(0);
}

void runScript(QSqlDatabase db, const QString &file)
{
    QFile script(file);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << file.toStdString();
    QSqlQuery query(db);
    // Statements are separated by blank lines, so every statement in the script needs an empty
    // line after it and may not hold one inside it.
    for (const QString &statement : QString::fromUtf8(script.readAll()).split("\n\n")) {
        // A block that begins with "--" is skipped whole, even if a statement follows the comment
        // lines in the same block.
        if (statement.trimmed().isEmpty() || statement.trimmed().startsWith("--"))
            continue;
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }
}
} // namespace

// Four records from sampleRecord. Three share the sample's station and get sequences 1, 2 and 3.
// The fourth, moved to bench-8, starts that station's count at 1.
TEST(RecordStore, KeepsEveryFieldOfEachKindAndNumbersEachStation)
{
    RecordsFixture fixture;
    RecordStore records;
    ASSERT_TRUE(records.open(fixture.path("records.sqlite")));

    Record test = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    Record update = RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon.addSecs(60));
    // A Run with an empty serial and an error text holding a comma and quotes, so the load below
    // checks that these values come back unchanged.
    Record run = RecordsFixture::sampleRecord(Kind::Run, "", Noon.addSecs(120));
    run.outcome = Outcome::Error;
    run.verdict = Verdict::None;
    run.error = "No Reply from Module, \"COM3\"";
    // store() does not copy begun.retryOf back, so finish writes the retryOf set here, and the
    // equality below shows it was kept.
    run.retryOf = test.id;
    Record otherStation = RecordsFixture::sampleRecord(Kind::Test, "SN2", Noon.addSecs(180));
    otherStation.station = "bench-8";
    for (Record *record : {&test, &update, &run, &otherStation})
        store(records, record);

    EXPECT_EQ(test.sequence, 1);
    EXPECT_EQ(update.sequence, 2);
    EXPECT_EQ(run.sequence, 3);
    EXPECT_EQ(otherStation.sequence, 1);
    for (const Record &expected : {test, update, run, otherStation}) {
        Record loaded;
        ASSERT_EQ(records.load(expected.id, &loaded), RecordStore::Lookup::Found);
        // The whole-record equality covers every field of every kind, including the checks, phases
        // and inputs that sampleRecord adds.
        EXPECT_EQ(loaded, expected) << expected.id.toStdString();
    }
}

TEST(RecordStore, FileIsWriteAheadWithFullSyncAndCurrentLayout)
{
    RecordsFixture fixture;
    RecordStore records;
    // None of these folders exist yet, so open has to make the whole path before it creates the
    // file.
    ASSERT_TRUE(records.open(fixture.path("deep/folder/records.sqlite")));
    EXPECT_EQ(scalar(records.database(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(scalar(records.database(), "PRAGMA synchronous").toInt(), 2); // FULL
    // A freshly made file is stamped with the newest layout version straight away.
    EXPECT_EQ(scalar(records.database(), "PRAGMA user_version").toInt(), latestSchemaVersion());
    // The file's layout may go ahead of the record's (indexes added), never behind it.
    EXPECT_GE(latestSchemaVersion(), SchemaVersion);
}

TEST(RecordStore, FinishedRecordsCannotBeChanged)
{
    RecordsFixture fixture;
    RecordStore records;
    ASSERT_TRUE(records.open(fixture.path("records.sqlite")));
    Record record = RecordsFixture::sampleRecord(Kind::Update, "SN1", Noon);
    store(records, &record);

    const QString id = record.id;
    QSqlQuery query(records.database());
    for (const char *sql :
         {"UPDATE records SET verdict = 'pass' WHERE id = '%1'",
          "DELETE FROM records WHERE id = '%1'",
          "UPDATE checks SET outcome = 'pass' WHERE record_id = '%1'",
          "DELETE FROM checks WHERE record_id = '%1'",
          "INSERT INTO checks VALUES ('%1', 99, 'V', 'B4/00', '0001', '000000', '000000', 'pass')",
          "UPDATE phases SET outcome = 'pass' WHERE record_id = '%1'",
          "DELETE FROM inputs WHERE record_id = '%1'"}) {
        // Each statement is aimed at the finished record's own rows through its id. Each must
        // fail, and the error must carry the store's message rather than some other SQL error.
        EXPECT_FALSE(query.exec(QString::fromLatin1(sql).arg(id))) << sql;
        EXPECT_TRUE(query.lastError().text().contains("a finished record is never changed"))
            << query.lastError().text().toStdString();
    }
    // Finishing it again is refused too, with words.
    record.verdict = Verdict::Fail;
    // A second finish is refused through the store's API as well. The message comes back through
    // error(), not as a bare failure.
    EXPECT_FALSE(records.finish(record));
    EXPECT_TRUE(records.error().contains("a finished record is never changed"))
        << records.error().toStdString();
    Record loaded;
    ASSERT_EQ(records.load(id, &loaded), RecordStore::Lookup::Found);
    // The load still gives the verdict and the three checks of the first store, so neither the raw
    // SQL nor the second finish changed anything.
    EXPECT_EQ(loaded.verdict, Verdict::Pass);
    EXPECT_EQ(loaded.checks.size(), 3);
}

TEST(RecordStore, MigratesTheFirstLayoutKeepingItsRecords)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    {
        // A named connection, so it cannot clash with the connection RecordStore uses on the same
        // file.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "v1");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        runScript(db, QStringLiteral(RECORDS_TEST_DATA "/records-v1.sql"));
        db.close();
    }
    // Removed only after the block has closed and dropped its QSqlDatabase. Qt warns about
    // removing a connection that is still in use.
    QSqlDatabase::removeDatabase("v1");

    RecordStore records;
    // Opening the first-layout file migrates it in place. The user_version check below confirms it
    // reached the newest layout.
    ASSERT_TRUE(records.open(path)) << records.error().toStdString();
    EXPECT_EQ(scalar(records.database(), "PRAGMA user_version").toInt(), latestSchemaVersion());
    Record test;
    ASSERT_EQ(records.load("0b6c2a4e", &test), RecordStore::Lookup::Found);
    EXPECT_EQ(test.verdict, Verdict::Fail);
    ASSERT_EQ(test.checks.size(), 2);
    EXPECT_EQ(test.checks[1].read, "000001");
    // The 250 ms must survive the migration, so started times keep millisecond precision.
    EXPECT_EQ(test.started, QDateTime(QDate(2026, 11, 2), QTime(8, 15, 0, 250), Qt::UTC));
    // The first layout knew no server: everything it holds waits to be sent, oldest first.
    QList<Record> pending;
    // Asks for at most ten waiting records. The script holds two, and both come back.
    ASSERT_TRUE(records.pending(10, &pending));
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].id, test.id);
    // And the new layout goes on numbering the station.
    Record next = RecordsFixture::sampleRecord(Kind::Test, "SN1001", Noon);
    store(records, &next);
    // Sequence 3 follows the script's two records on the same station, so numbering goes on from
    // the migrated rows.
    EXPECT_EQ(next.sequence, 3);
}

TEST(RecordStore, RefusesFilesItCannotUse)
{
    RecordsFixture fixture;
    const QString newer = fixture.path("newer.sqlite");
    {
        RecordStore records;
        ASSERT_TRUE(records.open(newer));
        // Sets the version one past what this program knows. The store is closed at the end of the
        // braces, before the loop opens the file again.
        QSqlQuery(records.database())
            .exec(QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion() + 1));
    }
    QFile garbage(fixture.path("garbage.sqlite"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 8192 bytes of one letter carry no SQLite header, so open must fail on this file.
    garbage.write(QByteArray(8192, 'G'));
    garbage.close();
    // An empty plain file named "file": a records path under it needs a folder that cannot be
    // made, because a file already has that name.
    QFile blocker(fixture.path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const struct
    {
        QString path;
        QString says;
    } cases[] = {
        {newer, QStringLiteral("its layout (version %1) is newer than this program knows (version %2)")
                    .arg(latestSchemaVersion() + 1)
                    .arg(latestSchemaVersion())},
        {fixture.path("garbage.sqlite"), "cannot use the records file"},
        {fixture.path("file/records.sqlite"), "its folder cannot be made"},
    };
    for (const auto &c : cases) {
        RecordStore records;
        EXPECT_FALSE(records.open(c.path)) << c.path.toStdString();
        EXPECT_TRUE(records.error().contains(c.says)) << records.error().toStdString();
        // Every refusal names the file it concerns, as well as the reason.
        EXPECT_TRUE(records.error().contains(c.path)) << records.error().toStdString();
        Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
        // After a failed open the store is unusable: begin is refused as well.
        EXPECT_FALSE(records.begin(&record));
    }
}

TEST(RecordSettings, DefaultsAndOverrides)
{
    RecordsFixture fixture;
    // No keys at all, so every value below is a default.
    fixture.writeSettings({});
    RecordSettings settings = RecordSettings::load();
    EXPECT_EQ(settings.path, fixture.defaultRecordsPath());
    EXPECT_FALSE(settings.station.isEmpty());      // the host name
    EXPECT_FALSE(settings.operatorName.isEmpty()); // the login name
    EXPECT_FALSE(settings.server.isConfigured());
    EXPECT_EQ(settings.server.retrySeconds, 60);
    EXPECT_TRUE(settings.problem.isEmpty());
    EXPECT_TRUE(settings.localProblem.isEmpty());

    // Values are verbatim: a comma is no list, a ";" no comment.
    fixture.writeSettings({{"Station", "line2, st3; east"},
                           {"Operator", "Ann; B"},
                           {"Path", fixture.path("elsewhere.sqlite")},
                           {"ServerHost", "db.line2"},
                           {"ServerPort", "6543"},
                           {"ServerUser", "station"},
                           {"ServerRootCertificate", "/etc/holvar/line-ca.pem"},
                           {"ServerOptions", "application_name=probe;keepalives_idle=30"},
                           {"ServerRetrySeconds", "15"}});
    settings = RecordSettings::load();
    EXPECT_EQ(settings.station, "line2, st3; east");
    EXPECT_EQ(settings.operatorName, "Ann; B");
    EXPECT_EQ(settings.server.retrySeconds, 15);
    EXPECT_EQ(settings.path, fixture.path("elsewhere.sqlite"));
    // Shows the form user@host:port/database. ServerDatabase is not set, so the database name here
    // is the default "holvar".
    EXPECT_EQ(settings.server.describe(), "station@db.line2:6543/holvar");
    // Verified, the password only in SCRAM bound to the channel, and a network that goes
    // silent noticed within the timeout; the settings' own options come last and win.
    EXPECT_EQ(settings.server.connectOptions(),
              QStringList({"connect_timeout=10", "sslmode=verify-full",
                           "sslrootcert=/etc/holvar/line-ca.pem", "channel_binding=require",
                           "keepalives=1", "keepalives_idle=10", "keepalives_interval=10",
                           "keepalives_count=3", "tcp_user_timeout=30000", "application_name=probe",
                           "keepalives_idle=30"}));
    EXPECT_TRUE(settings.problem.isEmpty()) << settings.problem.toStdString();

    // Encrypted unless plaintext is asked for; a root certificate verifies the server.
    fixture.writeSettings({{"ServerHost", "db"}, {"ServerRootCertificate", "~/ca.pem"}});
    settings = RecordSettings::load();
    EXPECT_EQ(settings.server.sslMode(), "verify-full");
    EXPECT_TRUE(
        settings.server.connectOptions().contains("sslrootcert=" + QDir::homePath() + "/ca.pem"));
    fixture.writeSettings({{"ServerHost", "db"}, {"ServerPlaintext", "yes"}});
    EXPECT_EQ(RecordSettings::load().server.sslMode(), "disable");
    // Unverified only when said so in so many words, and then said on every sync.
    fixture.writeSettings({{"ServerHost", "db"}, {"ServerUnverified", "yes"}});
    settings = RecordSettings::load();
    EXPECT_TRUE(settings.problem.isEmpty()) << settings.problem.toStdString();
    // Unverified means TLS without certificate checks ("require"), but channel binding is still
    // required, and warnings() gives exactly one line to repeat on each sync.
    EXPECT_EQ(settings.server.sslMode(), "require");
    EXPECT_TRUE(settings.server.connectOptions().contains("channel_binding=require"));
    EXPECT_EQ(settings.server.warnings().size(), 1);
    // A Unix socket's folder is this computer: no TLS there, nothing to verify.
    fixture.writeSettings({{"ServerHost", "/run/postgresql"}});
    // Compare the refused case "ServerHost=db" with no certificate. A host that is a socket folder
    // needs no ServerRootCertificate.
    EXPECT_TRUE(RecordSettings::load().problem.isEmpty());

    // "~/" is the home folder; a relative path would be a file per working folder.
    fixture.writeSettings({{"Path", "~/line/records.sqlite"}});
    EXPECT_EQ(RecordSettings::load().path, QDir::homePath() + "/line/records.sqlite");

    // What the settings cannot take is refused with a reason, never half applied.
    const struct
    {
        QString text;
        bool local; // the station's own settings, not only the server's
        QString says;
    } refused[] = {
        {"[Records]\nServerHost=db\nServerPassword=s3cret\n", false, "~/.pgpass"},
        {"[Records]\nServerHost=db\nServerOptions=application_name=x;password=s3cret\n", false,
         "~/.pgpass"},
        {"[Records]\nServerHost=db\nServerOptions=application_name=probe;sslmode=disable\n", false,
         "ServerOptions may not set sslmode"},
        {"[Records]\nServerHost=db\nServerOptions=host=evil\n", false, "\"host\" is not an option"},
        {"[Records]\nServerHost=db\nServerOptions=application_name='a b'\n", false,
         "needs a plain value"},
        {"[Records]\nServerHost=db\nServerPort=fifty\n", false, "\"fifty\""},
        {"[Records]\nServerHost=db\nServerRetrySeconds=0\n", false, "\"0\""},
        {"[Records]\nServerHost=db\nServerPlaintext=maybe\n", false, "yes or no"},
        {"[Records]\nServerHost=db\n", false, "set ServerRootCertificate in records.conf"},
        {"[Records]\nServerHost=db\nServerUnverified=yes\nServerPlaintext=yes\n", false,
         "ServerUnverified contradicts ServerPlaintext"},
        // Whatever is not a setting is refused by every command, with its line.
        {"[Records]\nServerHost=db\nSeverHost=typo\n", true,
         "line 3: SeverHost is not a setting of [Records]"},
        {"[Records]\nStaton=line2-st3\n", true, "line 2: Staton is not a setting"},
        {"[Records]\npath=/srv/records.sqlite\n", true, "line 2: path is not a setting"},
        {"Station=line2-st3\n[Records]\n", true, "line 1: Station is outside the sections"},
        {"[records]\nStation=line2-st3\n", true, "line 2: Station is outside the sections"},
        {"[Dashboard]\nToken=abc\nTokn=abc\n", true,
         "line 3: Tokn is not a setting of [Dashboard]"},
        {"[Records]\nPath=records.sqlite\n", true, "relative path"},
        {"[Records]\nStation=a\nStation=b\n", true, "Station is set twice"},
        {"[Records]\nStation line 7\n", true, "line 2: not a \"Key=value\" line"},
        {"[Records]\nStation=a\x1b[2Jb\n", true, "control character"},
    };
    for (const auto &c : refused) {
        fixture.writeSettingsText(c.text);
        settings = RecordSettings::load();
        // Station-level mistakes are reported in localProblem and server-only mistakes in problem.
        // Each case names the field it expects.
        const QString &problem = c.local ? settings.localProblem : settings.problem;
        EXPECT_TRUE(problem.contains(c.says)) << c.text.toStdString() << problem.toStdString();
        // A refused password must not be echoed back, either in the problem text or in the options
        // that would reach the connection.
        EXPECT_FALSE(settings.problem.contains("s3cret"));
        EXPECT_FALSE(settings.server.connectOptions().join(' ').contains("s3cret"));
        if (!c.local) {
            // A server-only mistake leaves the station's own settings usable, so localProblem
            // stays empty.
            EXPECT_TRUE(settings.localProblem.isEmpty()) << c.text.toStdString();
        }
    }
    // Both known sections together, with only known keys, are accepted.
    fixture.writeSettingsText("[Records]\nStation=a\n[Dashboard]\nToken=abc\n");
    EXPECT_TRUE(RecordSettings::load().localProblem.isEmpty());
    // Written through QFile rather than writeSettingsText so the file holds raw bytes that are not
    // valid UTF-8.
    QFile bytes(RecordSettings::filePath());
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    bytes.write("[Records]\nStation=\xff\xfe\n");
    bytes.close();
    EXPECT_TRUE(RecordSettings::load().localProblem.contains("not UTF-8"));
}

// A window keeps the records file open across its runs; each run still gets its record.
TEST(Recorder, RunsShareAStoreTheFrontEndKeepsOpen)
{
    RecordsFixture fixture;
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.path("records.sqlite")));
    QStringList ids;
    for (Verdict verdict : {Verdict::Pass, Verdict::Fail}) {
        // A fresh Recorder per run over the same open store. The store keeps numbering, so the
        // second run gets sequence 2.
        Recorder recorder(Kind::Update, "ostrel", "2.7", store);
        recorder.begin({"COM4", "/dev/ttyUSB1", "KM220 V2.1", "", "SN5"},
                       {InputFile::fromPath("image", RECORDS_TEST_DATA "/records-v1.sql")});
        recorder.addPhase({"verify", verdict == Verdict::Pass ? "pass" : "fail", 0, 8192, ""});
        recorder.appendLog("VERIFY PASSED\r\n");
        const StoreResult result = recorder.finish(Outcome::Complete, verdict);
        EXPECT_TRUE(result.stored) << result.why.toStdString();
        ids.append(result.id);
    }
    Record second;
    ASSERT_EQ(store.load(ids[1], &second), RecordStore::Lookup::Found);
    EXPECT_EQ(second.sequence, 2);
    EXPECT_EQ(second.station, "bench-7");
    EXPECT_EQ(second.operatorName, "ann");
    EXPECT_EQ(second.verdict, Verdict::Fail);
    ASSERT_EQ(second.inputs.size(), 1);
    // The input's size is read from the file itself and must match the size on disk.
    EXPECT_EQ(second.inputs[0].size, QFileInfo(RECORDS_TEST_DATA "/records-v1.sql").size());
    // 64 characters is the length of a SHA-256 digest written in hex.
    EXPECT_EQ(second.inputs[0].sha256.size(), 64);
    EXPECT_GE(second.durationMs, 0);
    EXPECT_LE(second.started, second.ended);

    // A store that is not open gives the reason, and the run goes on.
    RecordStore closed;
    // The store was never opened. finish must still return normally, with stored false and a
    // reason.
    Recorder recorder(Kind::Test, "tessel", "1.0", closed);
    recorder.begin({});
    const StoreResult result = recorder.finish(Outcome::Complete, Verdict::Pass);
    EXPECT_FALSE(result.stored);
    EXPECT_TRUE(result.why.contains("is not open")) << result.why.toStdString();
}

// A window's runs write through one writer thread: the run only queues its record, and
// nothing queued is lost when the window goes (the writer writes it before it stops).
TEST(Recorder, WriterThreadStoresEveryQueuedRecord)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    const QString image = RECORDS_TEST_DATA "/records-v1.sql";
    QString collected, leftQueued;
    {
        // The writer lives in braces. It is destroyed before the store below opens the file, so
        // anything still queued must already be written by then.
        RecordWriter writer(path);
        Recorder first(Kind::Update, "ostrel", "2.7", writer);
        first.beginWithFiles({"COM4", "/dev/ttyUSB1", "KM220 V2.1", "", "SN5"}, {{"image", image}});
        first.addPhase({"verify", "pass", 0, 8192, ""});
        first.queueFinish(Outcome::Complete, Verdict::Pass);
        // result() hands back what the writer did for this run, so record() afterwards carries the
        // sequence and input sizes filled in on the writer's thread.
        const StoreResult result = first.result();
        EXPECT_TRUE(result.stored) << result.why.toStdString();
        collected = result.id;
        // What the writer took on its thread is the run's once collected.
        EXPECT_EQ(first.record().sequence, 1);
        ASSERT_EQ(first.record().inputs.size(), 1);
        EXPECT_EQ(first.record().inputs[0].size, QFileInfo(image).size());

        Recorder second(Kind::Test, "tessel", "1.0", writer);
        second.begin({}, {});
        second.appendLog("FAIL\r\n");
        // Queued without collecting a result. Only the writer's destruction guarantees that this
        // record reaches the file.
        second.queueFinish(Outcome::Complete, Verdict::Fail);
        leftQueued = second.record().id;
    }
    RecordStore store;
    ASSERT_TRUE(store.open(path));
    Record record;
    ASSERT_EQ(store.load(collected, &record), RecordStore::Lookup::Found);
    EXPECT_EQ(record.inputs[0].sha256.size(), 64);
    EXPECT_EQ(record.phases.size(), 1);
    ASSERT_EQ(store.load(leftQueued, &record), RecordStore::Lookup::Found);
    EXPECT_EQ(record.outcome, Outcome::Complete);
    EXPECT_EQ(record.verdict, Verdict::Fail);
    EXPECT_EQ(record.log, "FAIL\r\n");
    // Sequence 2 shows the queued record was written after the first one, through the same writer.
    EXPECT_EQ(record.sequence, 2);
}

// A records file that cannot be opened gives each run the reason; once it can be, the
// next run's record is stored by the same writer.
TEST(Recorder, WriterOpensTheFileOnceItCan)
{
    RecordsFixture fixture;
    // A plain file named "station" blocks the records file's folder, so the first open must fail.
    QFile blocker(fixture.path("station"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordWriter writer(fixture.path("station/records.sqlite"));
    auto run = [&writer] {
        Recorder recorder(Kind::Test, "tessel", "1.0", writer);
        recorder.begin({});
        return recorder.finish(Outcome::Complete, Verdict::Pass);
    };
    const StoreResult blocked = run();
    EXPECT_FALSE(blocked.stored);
    EXPECT_TRUE(blocked.why.contains("its folder cannot be made")) << blocked.why.toStdString();
    // With the blocker gone, the same writer stores the next run, so a failed open does not stay
    // failed for the writer's lifetime.
    ASSERT_TRUE(QFile::remove(fixture.path("station")));
    const StoreResult stored = run();
    EXPECT_TRUE(stored.stored) << stored.why.toStdString();
}

// One writer per records file in a process: every name of the file (through a link,
// relative, before the file exists) gives the writer in use; the last user to let it go
// waits until it has written what it was given, and the next user gets a new writer.
TEST(Recorder, OneWriterPerRecordsFileWhateverItsName)
{
    RecordsFixture fixture;
    ASSERT_TRUE(QDir().mkpath(fixture.path("station")));
    // A symbolic link to the station folder, to check that a name through the link resolves to the
    // same writer.
    ASSERT_TRUE(QFile::link(fixture.path("station"), fixture.path("link")));
    const QString path = fixture.path("station/records.sqlite");
    // A weak pointer watches the writer without keeping it alive, so expired() shows when the last
    // owner let go.
    std::weak_ptr<RecordWriter> first;
    QString leftQueued;
    {
        const std::shared_ptr<RecordWriter> writer = RecordWriter::forFile(path);
        first = writer;
        for (const QString &name :
             {fixture.path("link/records.sqlite"), QDir::current().relativeFilePath(path),
              fixture.path("station/../station/records.sqlite")})
            EXPECT_EQ(RecordWriter::forFile(name), writer) << name.toStdString();
        // A different file in the same folder gets a writer of its own.
        EXPECT_NE(RecordWriter::forFile(fixture.path("station/other.sqlite")), writer);
        // A recorder given the file by name writes through the same writer.
        Recorder recorder(Kind::Test, "tessel", "1.0", fixture.path("link/records.sqlite"));
        recorder.begin({});
        recorder.queueFinish(Outcome::Complete, Verdict::Pass);
        leftQueued = recorder.record().id;
    }
    // The recorder and the local shared_ptr are gone, so the writer is destroyed. The queued
    // record is found below, so it was written first.
    EXPECT_TRUE(first.expired());
    RecordStore store;
    ASSERT_TRUE(store.open(path));
    Record record;
    ASSERT_EQ(store.load(leftQueued, &record), RecordStore::Lookup::Found);
    EXPECT_EQ(record.outcome, Outcome::Complete);

    // A new user of the same path gets a new writer, since the old one has expired.
    Recorder next(Kind::Test, "tessel", "1.0", path);
    next.begin({});
    const StoreResult stored = next.finish(Outcome::Complete, Verdict::Fail);
    EXPECT_TRUE(stored.stored) << stored.why.toStdString();
}

// A retest points at the unit's last failed test on this station; others point nowhere.
TEST(RecordStore, RetestPointsAtTheLastFailedTest)
{
    RecordsFixture fixture;
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.path("records.sqlite")));
    const QDateTime noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    auto run = [&](Kind kind, const QString &serial, Verdict verdict, const QString &station,
                   int minute) {
        Record record = RecordsFixture::sampleRecord(kind, serial, noon.addSecs(60 * minute));
        record.station = station;
        record.verdict = verdict;
        Record begun = record;
        begun.outcome = Outcome::InProgress;
        EXPECT_TRUE(store.begin(&begun)) << store.error().toStdString();
        record.sequence = begun.sequence;
        // begin works out retryOf. It is copied back so finish keeps it and the returned record
        // shows it.
        record.retryOf = begun.retryOf;
        EXPECT_TRUE(store.finish(record)) << store.error().toStdString();
        return record;
    };
    const Record firstFail = run(Kind::Test, "SN9", Verdict::Fail, "bench-7", 0);
    const Record secondFail = run(Kind::Test, "SN9", Verdict::Fail, "bench-7", 1);
    // The second failure already points at the first, since a failed test is also a retest.
    EXPECT_EQ(secondFail.retryOf, firstFail.id);
    const struct
    {
        Kind kind;
        QString serial;
        QString station;
        QString retryOf;
    } cases[] = {
        {Kind::Test, "SN9", "bench-7", secondFail.id}, // the last failed one
        {Kind::Test, "SN8", "bench-7", ""},            // never failed
        {Kind::Test, "SN9", "bench-8", ""},            // failed on another station
        {Kind::Update, "SN9", "bench-7", ""},          // not a test
        {Kind::Test, "", "bench-7", ""},               // no serial given
    };
    // Case minutes start at 2, after the two failures, so "last failed" is measured against them.
    int minute = 2;
    for (const auto &c : cases)
        EXPECT_EQ(run(c.kind, c.serial, Verdict::Pass, c.station, minute++).retryOf, c.retryOf)
            << c.serial.toStdString() << " " << c.station.toStdString();
}

// A run the operator ended is "cancelled"; records stored before that word say "aborted".
// Asking for the cancelled runs finds both.
TEST(RecordStore, CancelledRunsAreFoundUnderTheirOldWordToo)
{
    RecordsFixture fixture;
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.path("records.sqlite"))) << store.error().toStdString();
    QStringList cancelled;
    for (const char *word : {"cancelled", "aborted", "complete"}) {
        Record record = RecordsFixture::sampleRecord(Kind::Test, "SN-1",
                                                     QDateTime::currentDateTimeUtc());
        // Begun InProgress so begin accepts it. The row is not finished yet, so the raw UPDATE
        // below is allowed.
        record.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&record)) << store.error().toStdString();
        QSqlQuery query(store.database());
        // Puts the outcome word straight into the column, bypassing the Outcome enum, so "aborted"
        // is stored just as written.
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE records SET outcome = '%1' WHERE id = '%2'")
                                   .arg(QLatin1String(word), record.id)))
            << query.lastError().text().toStdString();
        // Only the "complete" record must stay out of the cancelled list.
        if (QByteArrayView(word) != "complete")
            cancelled.append(record.id);
    }
    RecordFilter filter;
    filter.outcome = Outcome::Cancelled;
    QList<Record> found;
    ASSERT_TRUE(store.list(filter, &found)) << store.error().toStdString();
    QStringList ids;
    for (const Record &record : found)
        ids.append(record.id);
    // list's order is not under test here, so both id lists are sorted before they are compared.
    ids.sort();
    cancelled.sort();
    EXPECT_EQ(ids, cancelled);
}
