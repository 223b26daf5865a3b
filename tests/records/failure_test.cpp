#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Records;

namespace {
// A store that cannot take a record never changes what the run says: the run's own
// result line stands on standard output, the failure follows on standard error, and the
// exit status is 5.
void expectNotStored(const RecordsFixture::Run &run, const QString &why)
{
    EXPECT_EQ(run.status, 5) << run.err.toStdString();
    EXPECT_EQ(run.out.section('\n', 1, 1), "OK") << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("The record of this run could not be stored: "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(why)) << run.err.toStdString();
}

void makeStore(const QString &path)
{
    RecordStore records;
    ASSERT_TRUE(records.open(path)) << records.error().toStdString();
}

// A record whose end was written without the rest: the verdict its run reached, and an
// error that says the record is not whole.
void loadEndedShort(const QString &path, const QString &id, RecordStore &records, Record *record)
{
    ASSERT_TRUE(records.open(path)) << records.error().toStdString();
    ASSERT_EQ(records.load(id, record), RecordStore::Lookup::Found);
    EXPECT_EQ(record->outcome, Outcome::Complete);
    EXPECT_EQ(record->verdict, Verdict::Pass);
    EXPECT_TRUE(record->error.startsWith("the record could not be finished whole ("))
        << record->error.toStdString();
}

} // namespace

TEST(StoreFailures, ReadOnlyRecordsFile)
{
    RecordsFixture fixture;
    const QString folder = fixture.path("station");
    const QString path = folder + "/records.sqlite";
    makeStore(path);
    // Root writes anywhere: the run then goes as an ordinary user.
    const bool root = ::geteuid() == 0;
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const QString &entry : {fixture.root(), folder})
        QFile::setPermissions(entry, readOnly);
    for (const QString &file : QDir(folder).entryList(QDir::Files))
        QFile::setPermissions(folder + "/" + file, readOnly);

    const RecordsFixture::Run run = fixture.runDriver({"write", "--records", path}, [root] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
    });
    ASSERT_NE(run.status, 99) << "could not run as an ordinary user";
    expectNotStored(run, path);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(fixture.root(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(StoreFailures, FullDiskWhileFinishingKeepsTheVerdictAndSaysWhy)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    makeStore(path);
    // The disk fills while the run goes: its record was begun, the finished record with
    // its megabyte of log does not fit.
    const rlim_t limit = 256 * 1024;
    const RecordsFixture::Run run =
        fixture.runDriver({"write", "--records", path, "--log-bytes", "1000000"}, [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    expectNotStored(run, path);
    const QString id = run.out.section('\n', 0, 0).mid(6);

    RecordStore records;
    Record record;
    // The verdict the run reached stands, and the record says why it is not whole and how
    // much of the run it keeps (what was written as the run went); the next program does
    // not take the run for one that died.
    loadEndedShort(path, id, records, &record);
    EXPECT_FALSE(record.error.startsWith("the record could not be finished whole ()"));
    EXPECT_TRUE(record.error.endsWith(
        QString("; it keeps what was written while the run went: %1 of its 3 checks, 0 of its "
                "0 phases and %2 of the 1000000 characters of its log")
            .arg(record.checks.size())
            .arg(record.log.size())))
        << record.error.toStdString();
    EXPECT_EQ(records.markInterrupted(), 0);
}

// A disk that another program fills while the run goes, to the last byte: the record's
// end and verdict still find room (the run held it from its beginning), and the next
// program does not take the run for one that died.
TEST(StoreFailures, ADiskFilledWhileTheRunGoesStillTakesTheRecordsEnd)
{
    RecordsFixture fixture;
    const QString disk = fixture.path("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "a small disk of its own cannot be mounted here: " << std::strerror(errno);
    const auto unmount =
        qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    const QString path = disk + "/records.sqlite";
    makeStore(path);
    const RecordsFixture::Run run = fixture.runDriver(
        {"write", "--records", path, "--log-bytes", "100000", "--fill-disk", disk + "/fill"});
    expectNotStored(run, path);
    const QString id = run.out.section('\n', 0, 0).mid(6);
    // Room to read the file again.
    ASSERT_TRUE(QFile::remove(disk + "/fill"));

    RecordStore records;
    Record record;
    loadEndedShort(path, id, records, &record);
    EXPECT_EQ(records.markInterrupted(), 0);
    // The room is given back once the end is written.
    EXPECT_EQ(QDir(path + ".runs").entryList({"*.reserve"}, QDir::Files), QStringList());
}

TEST(StoreFailures, RecordsFileInAFolderThatCannotBeMade)
{
    RecordsFixture fixture;
    QFile blocker(fixture.path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = fixture.path("blocker/records.sqlite");
    expectNotStored(fixture.runDriver({"write", "--records", path}), "its folder cannot be made");
    // A listing only reads, and makes nothing.
    const RecordsFixture::Run list = fixture.runDriver({"records", "list", "--records", path});
    EXPECT_EQ(list.status, 5);
    EXPECT_TRUE(list.err.contains("there is no such file")) << list.err.toStdString();
}
