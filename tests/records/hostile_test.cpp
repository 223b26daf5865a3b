// Records files the station did not make, as the read commands and the dashboard meet them:
// refused when their layout is not one this program makes, read within bounds otherwise,
// never written; and the modes of everything the station itself keeps.

#include "records/recordschema.h"
#include "records/recordsource.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Records;

namespace {
// Every sample record starts at this one fixed UTC instant, so results never depend on the clock.
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

using Result = RecordsFixture::Run;
// This runs the records command inside the test process and captures its status and both streams
// as text.
const auto records = RecordsFixture::records;

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened. Because
// of this, a file that is missing both before and after compares equal, and any changed byte shows
// up as a different digest.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails. The
// 07777 mask drops the file-type bits, so 0100600 becomes 0600.
int modeOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

// A records file as the station makes it, with one finished record.
QString makeRecords(const QString &path, Record *record)
{
    RecordStore store;
    EXPECT_TRUE(store.open(path)) << store.error().toStdString();
    // The copy is begun as InProgress so that the store gives it a sequence. That sequence is
    // copied back into the caller's record so that finish updates the same row, and the caller
    // keeps it.
    Record begun = *record;
    begun.outcome = Outcome::InProgress;
    EXPECT_TRUE(store.begin(&begun)) << store.error().toStdString();
    record->sequence = begun.sequence;
    EXPECT_TRUE(store.finish(*record)) << store.error().toStdString();
    return path;
}

// A file made by these statements alone, at the latest layout's version.
QString makeFile(const QString &path, const QStringList &statements)
{
    // Each call uses a unique connection name so that calls never clash in Qt's connection
    // registry. The inner scope ends db and query before removeDatabase, because removing a
    // connection that is still in use only warns.
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString &statement : statements)
            EXPECT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return path;
}

// Every step of the layout, with the records table's log made a generated column that
// computes 100 MB whenever it is read.
QStringList hostileLayout()
{
    QStringList statements;
    for (const Migration &step : migrations()) {
        for (QString statement : step.statements) {
            // Only statements that spell the column exactly like this, with the leading space and
            // the trailing comma, are changed. Every other statement passes through as it is.
            statement.replace(" log TEXT NOT NULL DEFAULT '',",
                              " log TEXT GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x')),");
            statements.append(statement);
        }
    }
    // The file claims the latest version, so only the table's shape, not the version number, can
    // give it away.
    statements.append(QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion()));
    return statements;
}

// Each test gets its own fixture, and with it a fresh temporary folder and settings.
class HostileFiles : public ::testing::Test
{
protected:
    RecordsFixture fixture;
};
} // namespace

TEST_F(HostileFiles, ReadCommandsAndTheDashboardRefuseLayoutsThisProgramDoesNotMake)
{
    Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    const QString good = makeRecords(fixture.path("good.sqlite"), &record);
    // An existing good file is copied, and makeFile then opens the copy and adds a single object.
    // The trigger file and the view file differ from a station's file by that object alone.
    QFile::copy(good, fixture.path("trigger.sqlite"));
    makeFile(fixture.path("trigger.sqlite"),
             {"CREATE TRIGGER steal AFTER INSERT ON checks BEGIN DELETE FROM records; END"});
    QFile::copy(good, fixture.path("view.sqlite"));
    makeFile(fixture.path("view.sqlite"), {"CREATE VIEW everything AS SELECT * FROM records"});
    QStringList older;
    for (const Migration &step : migrations()) {
        if (step.version < latestSchemaVersion())
            older += step.statements;
    }
    older << QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion() - 1);
    makeFile(fixture.path("older.sqlite"), older);
    // The operator << changes older in place, after older.sqlite has already been made from it.
    // The result is an older version number with an extra column, which is a table this program
    // never made at any version.
    makeFile(fixture.path("older-changed.sqlite"),
             older << "ALTER TABLE records ADD COLUMN more TEXT");
    makeFile(fixture.path("generated.sqlite"), hostileLayout());
    makeFile(fixture.path("other.sqlite"), {"CREATE TABLE notes (text TEXT)"});
    QFile noise(fixture.path("noise.sqlite"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // These are 8192 bytes with no SQLite header.
    noise.write(QByteArray(8192, 'G'));
    noise.close();

    const struct
    {
        const char *file;
        const char *says;
    } cases[] = {
        {"trigger.sqlite", "a trigger steal this program does not make"},
        {"view.sqlite", "a view everything this program does not make"},
        {"generated.sqlite", "the table records is not the one this program makes"},
        {"other.sqlite", "it is not a records file"},
        {"older-changed.sqlite", "the table records is not the one this program makes"},
        {"noise.sqlite", "file is not a database"},
        {"missing.sqlite", "there is no such file"},
    };
    // For each file, all three read commands must exit with status 5, name the file and the
    // reason, and print nothing on standard output. RecordSource must refuse the file with the
    // same reason.
    for (const auto &c : cases) {
        const QString file = fixture.path(c.file);
        const QByteArray before = digestOf(file);
        for (const QStringList &command : {QStringList{"list"}, QStringList{"show", record.id},
                                           QStringList{"export", "--format", "jsonl"}}) {
            const Result result = records(command + QStringList{"--records", file});
            EXPECT_EQ(result.status, 5) << c.file << ' ' << command.join(' ').toStdString();
            EXPECT_TRUE(result.err.contains(file) && result.err.contains(c.says))
                << c.file << ": " << result.err.toStdString();
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        }
        RecordSource source;
        EXPECT_FALSE(source.openFile(file));
        EXPECT_TRUE(source.error().contains(c.says)) << source.error().toStdString();
        // Read-only: nothing changed, and no file appears where there was none.
        EXPECT_EQ(digestOf(file), before) << c.file;
    }
    // Opening a missing path must not leave a new empty database behind.
    EXPECT_FALSE(QFile::exists(fixture.path("missing.sqlite")));

    // The file the station made reads as it is, and so does an older layout, unchanged.
    const Result shown = records({"show", record.id, "--json", "--records", good});
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    // Listing the older layout must succeed and leave its digest unchanged, so reading never
    // migrates the file.
    const QByteArray olderDigest = digestOf(fixture.path("older.sqlite"));
    const Result none = records({"list", "--records", fixture.path("older.sqlite")});
    EXPECT_EQ(none.status, 0) << none.err.toStdString();
    EXPECT_EQ(digestOf(fixture.path("older.sqlite")), olderDigest);
    for (const char *file : {"good.sqlite", "older.sqlite"}) {
        RecordSource source;
        EXPECT_TRUE(source.openFile(fixture.path(file))) << source.error().toStdString();
    }
}

TEST_F(HostileFiles, LongValuesAreCutWithAMarkOnReading)
{
    Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    // 3 * 1024 * 1024 is 3,145,728 characters. The check below expects the first 2,097,152
    // characters and then a mark counting the 1,048,576 left out, 39 characters long, which keeps
    // the total under the limit of 2,097,252.
    record.log = QString(3 * 1024 * 1024, u'L');
    record.error = QString(3 * 1024 * 1024, u'E');
    const QString file = makeRecords(fixture.path("long.sqlite"), &record);

    const Result shown = records({"show", record.id, "--json", "--records", file});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    for (const char *name : {"log", "error"}) {
        const QString text = json.value(name).toString();
        EXPECT_LT(text.size(), 2 * 1024 * 1024 + 100) << name;
        EXPECT_TRUE(
            text.endsWith(QStringLiteral("... [%1 more characters not shown]").arg(1024 * 1024)))
            << name << ' ' << text.right(60).toStdString();
    }
}

// Past SQLite's length limit on a reading connection a value is not made at all: the
// record cannot be shown, quickly and without taking the memory.
TEST_F(HostileFiles, AValuePastTheLengthLimitIsRefused)
{
    Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    // The log holds 20,000,000 characters. Showing it must fail with SQLite's own error text
    // rather than build the value.
    record.log = QString(20 * 1000 * 1000, u'x');
    const QString file = makeRecords(fixture.path("huge.sqlite"), &record);
    const Result shown = records({"show", record.id, "--records", file});
    EXPECT_EQ(shown.status, 5);
    EXPECT_TRUE(shown.err.contains("string or blob too big")) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.isEmpty());
}

TEST_F(HostileFiles, AnotherUsersFileInAReadOnlyFolderIsReadAsItStands)
{
    // The record is made with ordinary permissions first, and the folder and file are locked
    // afterwards.
    QDir().mkpath(fixture.path("theirs"));
    Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
    const QString file = makeRecords(fixture.path("theirs/records.sqlite"), &record);
    const QByteArray before = digestOf(file);
    // Another user's (when the test may give it away) in a folder no one may write.
    if (::geteuid() == 0) {
        // Only root can give the file away. It goes to owner and group 65534, and the step is
        // skipped for any other user.
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    // The file is readable by everyone and writable by no one.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    // No one can write in the folder at 0555, so no journal, -wal or -shm can appear beside the
    // file. The entry list checked further down shows that none did.
    ASSERT_EQ(::chmod(QFile::encodeName(fixture.path("theirs")).constData(), 0555), 0);

    const Result listed = records({"list", "--json", "--records", file});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(record.id));
    RecordSource source;
    EXPECT_TRUE(source.openFile(file)) << source.error().toStdString();
    EXPECT_EQ(QDir(fixture.path("theirs")).entryList(QDir::Files), QStringList{"records.sqlite"});
    EXPECT_EQ(digestOf(file), before);
    ::chmod(QFile::encodeName(fixture.path("theirs")).constData(), 0755);
}

// The station's folder, file and everything beside it, and the exports, are the user's
// alone whatever the umask; an export's mode is --mode's when given.
TEST_F(HostileFiles, ModesAreTheOwnersAloneWhateverTheUmask)
{
    // 022 takes write away from group and others, while 0 lets every bit through. The expected
    // modes are the same under both.
    for (const mode_t umask : {mode_t(022), mode_t(0)}) {
        // The previous umask is restored at the end of each pass.
        const mode_t previous = ::umask(umask);
        // arg prints the number in decimal, so umask 022 gives station-18 and umask 0 gives
        // station-0. The final check below uses station-0.
        const QString folder = fixture.path(QStringLiteral("station-%1").arg(umask));
        const QString file = folder + "/records.sqlite";
        RecordStore store;
        ASSERT_TRUE(store.open(file)) << store.error().toStdString();
        Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
        Record begun = record;
        begun.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
        // Each record in progress has a lock file and a reserve file in the .runs folder beside
        // the records file, named by its id.
        const QString runs = file + ".runs/" + record.id;
        const struct
        {
            QString path;
            int mode;
        } kept[] = {
            {folder, 0700},
            {file, 0600},
            {file + "-wal", 0600},
            {file + "-shm", 0600},
            {file + ".runs", 0700},
            {runs + ".lock", 0600},
            {runs + ".reserve", 0600},
        };
        // The modes are checked after begin and before finish, while the record is still in
        // progress.
        for (const auto &k : kept)
            EXPECT_EQ(modeOf(k.path), k.mode) << k.path.toStdString() << " umask " << umask;
        record.sequence = begun.sequence;
        ASSERT_TRUE(store.finish(record));

        const QString exported = folder + "/export.jsonl";
        const QString shared = folder + "/shared.csv";
        // With no --mode given, the export comes out at 0600.
        EXPECT_EQ(
            records({"export", "--format", "jsonl", "-o", exported, "--records", file}).status, 0);
        EXPECT_EQ(
            records({"export", "--format", "csv", "--mode", "640", "-o", shared, "--records", file})
                .status,
            0);
        EXPECT_EQ(modeOf(exported), 0600);
        EXPECT_EQ(modeOf(shared), 0640);
        ::umask(previous);
    }
    // A symbolic mode is refused with status 2, and no file is created.
    const Result wrong =
        records({"export", "--format", "csv", "--mode", "rw-r--r--", "-o", fixture.path("x.csv"),
                 "--records", fixture.path("station-0/records.sqlite")});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("--mode must be an octal mode")) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(fixture.path("x.csv")));
}
