#include "records/record.h"
#include "records/recordstore.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace Records;

namespace {
// A window's run in a process of its own, against a paced module on COM3, with the
// station's records in a folder of the test's own.
class KilledWindowRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        ports.map(3, ports.devicePath("COM3"));
        ASSERT_TRUE(modsim.start(ports.devicePath("COM3"), {"--paced"}));
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QString write(const QString &name, const QByteArray &content)
    {
        QFile file(work.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QString recordsPath() const { return data.filePath("Holvar/records.sqlite"); }

    // The newest record, whole; false while there is none.
    bool newest(Record *record)
    {
        RecordStore store;
        QList<Record> records;
        RecordFilter filter;
        filter.limit = 1;
        if (!QFile::exists(recordsPath()) || !store.open(recordsPath()) ||
            !store.list(filter, &records) || records.isEmpty())
            return false;
        return store.load(records.first().id, record) == RecordStore::Lookup::Found;
    }

    // Starts the window's run, waits until its record in progress satisfies the condition
    // (what the run has told is on the disk), then kills it; gives the record as the next
    // program finds it.
    Record killWhen(const QStringList &arguments, const std::function<bool(const Record &)> &ready)
    {
        QProcess run;
        run.setWorkingDirectory(work.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(WINDOW_RUN_DRIVER, arguments);
        EXPECT_TRUE(run.waitForStarted(10000));
        Record record;
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        while (!seen && clock.elapsed() < 90000 && run.state() == QProcess::Running) {
            run.waitForFinished(200);
            seen = newest(&record) && record.outcome == Outcome::InProgress && ready(record);
        }
        EXPECT_TRUE(seen) << "the record in progress never showed the run's course; log:\n"
                          << record.log.toStdString();
        ::kill(pid_t(run.processId()), SIGKILL);
        EXPECT_TRUE(run.waitForFinished(10000));
        Record after;
        EXPECT_TRUE(newest(&after));
        EXPECT_EQ(after.id, record.id);
        return after;
    }

    QTemporaryDir work;
    QTemporaryDir data;
    PortMapFixture ports;
    ModsimProcess modsim;
};
} // namespace

// The manufacturing test's load in the register utility's window, killed after a few of its
// checks: the record keeps the module, the SKU, those checks and the log as far as shown.
TEST_F(KilledWindowRun, RegisterUtilityLoadKeepsChecksAndLog)
{
    QByteArray configuration = "$KM220-W\r\n";
    for (int i = 0; i < 40; ++i)
        configuration += QStringLiteral("B400%1%2\r\n*V %1, %2\r\n")
                             .arg(0x100 + i, 4, 16, QChar('0'))
                             .arg(0x100000 + i, 6, 16, QChar('0'))
                             .toUpper()
                             .toLatin1();
    const QString file = write("long.cfg", configuration);
    const Record record = killWhen({"tessel", file}, [](const Record &soFar) {
        return soFar.checks.size() >= 6 && soFar.log.contains("Validate B4:000102");
    });
    EXPECT_EQ(record.kind, Kind::Test);
    EXPECT_EQ(record.outcome, Outcome::Interrupted);
    EXPECT_EQ(record.port, "COM3");
    EXPECT_EQ(record.sku, "KM220-W");
    EXPECT_GE(record.checks.size(), 6);
    EXPECT_EQ(record.checks[1].address, "0100");
    EXPECT_EQ(record.checks[1].outcome, "pass");
    // The log as the window showed it, from the load's first line on.
    EXPECT_TRUE(record.log.startsWith(" Scanning COM Port\r\n COM Port Located at COM  3\r\n"))
        << record.log.toStdString();
    EXPECT_TRUE(record.log.contains("Validate B4:000101")) << record.log.toStdString();
    EXPECT_FALSE(record.log.contains("Configuration Loaded")) << record.log.toStdString();
}

// Update Module in the upgrade tool's window, killed while it reads the update image back:
// the record keeps the phases done (blanking, control, update) and the log so far.
TEST_F(KilledWindowRun, UpgradeToolUpdateKeepsPhasesAndLog)
{
    write("usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
    write("usb_burn.enc", "10,20,30\r\n");
    QByteArray image;
    for (int i = 0; i < 2000; ++i)
        image += QByteArray::number(i * 7) + "\r\n";
    const QString file = write("long.enc", image);
    const Record record = killWhen({"ostrel", file}, [](const Record &soFar) {
        return soFar.phases.size() >= 3 && soFar.log.contains("Verifying EEPROM");
    });
    EXPECT_EQ(record.kind, Kind::Update);
    EXPECT_EQ(record.outcome, Outcome::Interrupted);
    EXPECT_EQ(record.port, "COM3");
    QStringList phases;
    for (const Phase &phase : record.phases)
        phases << phase.name + ' ' + phase.outcome;
    ASSERT_EQ(phases, QStringList({"blanking pass", "control pass", "update pass"}));
    EXPECT_GE(record.phases[2].words, 2000);
    for (const char *line : {"Loading Blanking", "Loading Update", "Verifying EEPROM"})
        EXPECT_TRUE(record.log.contains(line)) << line << "\n" << record.log.toStdString();
    EXPECT_FALSE(record.log.contains("VERIFY")) << record.log.toStdString();
}
