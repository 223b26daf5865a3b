#include "tests/holvar/holvarprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <sys/prctl.h>
#include <unistd.h>

#include <linux/capability.h>

// The station records that test, run and update leave, read back through "holvar records";
// a record that cannot be stored; --serial.

namespace {

class HolvarRecords : public HolvarTest
{
protected:
    HolvarRecords()
    {
        QDir(folder.path()).mkpath("images");
        writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
        writeFile("images/usb_burn.enc", "10,20,30\r\n");
        writeFile("k220.enc", "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n");
        writeFile("good.cfg", "$KM220-A\r\nB40001FF123456\r\n*V 01FF, 123456\r\n");
        writeFile("check.txt", "C B4\r\nS 00\r\nW 01FF, 123456\r\nV 01FF, 123456\r\nR 0010\r\n");
    }

    QJsonArray listJson(const QStringList &filter)
    {
        const HolvarResult list = holvar(QStringList{"records", "list", "--json"} + filter);
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        return QJsonDocument::fromJson(list.out).array();
    }

    QJsonObject showJson(const QString &id)
    {
        const HolvarResult show = holvar({"records", "show", id, "--json"});
        EXPECT_EQ(show.status, 0) << show.err.toStdString();
        return QJsonDocument::fromJson(show.out).object();
    }

    QString recordsFile() const { return dataHome + "/Holvar/records.sqlite"; }
};

struct RecordCase
{
    const char *name;
    QStringList arguments;
    const char *kind;
    // Each module's unit serial and the port its record names.
    QList<std::pair<QString, QString>> units;
    // The checks' commands and outcomes, or the phases' names and outcomes.
    QStringList checks;
    QStringList phases;
    const char *input; // the file the record names first
};

TEST_F(HolvarRecords, EachKindOfRunLeavesItsRecordWithTheSerial)
{
    startModules({{1, {}}, {3, {}}});
    const QStringList passedPhases{"blanking pass", "control pass", "update pass", "verify pass"};
    const QList<RecordCase> cases{
        {"test",
         {"test", "good.cfg", "--port", "COM3", "--serial", "SN-T1"},
         "test",
         {{"SN-T1", "COM3"}},
         {"W written", "V pass"},
         {},
         "good.cfg"},
        {"run",
         {"run", "check.txt", "--port", "COM3", "--serial", "SN-R1"},
         "run",
         {{"SN-R1", "COM3"}},
         {"W written", "V pass", "R read"},
         {},
         "check.txt"},
        // Serials pair with the ports in the order given, not in COM order.
        {"update",
         {"update", "k220.enc", "--images", "images", "--port", "COM3", "--port", "COM1",
          "--serial", "SN-U3", "--serial", "SN-U1"},
         "update",
         {{"SN-U3", "COM3"}, {"SN-U1", "COM1"}},
         {},
         passedPhases,
         "images/usb_zero.enc"},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        const HolvarResult run = holvar(c.arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        for (const auto &[serial, port] : c.units) {
            SCOPED_TRACE(serial.toStdString());
            const QJsonArray listed = listJson({"--serial", serial});
            ASSERT_EQ(listed.size(), 1);
            const QJsonObject record = showJson(listed[0]["id"].toString());
            EXPECT_EQ(record["kind"].toString(), c.kind);
            EXPECT_EQ(record["serial"].toString(), serial);
            EXPECT_EQ(record["port"].toString(), port);
            EXPECT_EQ(record["device"].toString(),
                      ports.devicePath(QStringLiteral("module%1").arg(port.mid(3))));
            EXPECT_EQ(record["tool"].toString(),
                      c.kind == QLatin1String("update") ? "ostrel" : "tessel");
            EXPECT_EQ(record["outcome"].toString(), "complete");
            EXPECT_EQ(record["verdict"].toString(), "pass");
            const QJsonObject input = record["inputs"].toArray()[0].toObject();
            EXPECT_TRUE(input["name"].toString().endsWith(c.input))
                << input["name"].toString().toStdString();
            EXPECT_EQ(input["size"].toInteger(), QFileInfo(path(c.input)).size());
            EXPECT_EQ(input["sha256"].toString().size(), 64);
            QStringList checks;
            for (const QJsonValue &check : record["checks"].toArray())
                checks << check["command"].toString() + ' ' + check["outcome"].toString();
            EXPECT_EQ(checks, c.checks);
            QStringList phases;
            for (const QJsonValue &phase : record["phases"].toArray())
                phases << phase["name"].toString() + ' ' + phase["outcome"].toString();
            EXPECT_EQ(phases, c.phases);
            EXPECT_FALSE(record["log"].toString().isEmpty());
        }
    }
    // The test's record carries the SKU of the file's "$" line and what the module said.
    const QJsonObject test = listJson({"--kind", "test"})[0].toObject();
    EXPECT_EQ(test["sku"].toString(), "KM220-A");
    EXPECT_EQ(test["identification"].toString(), "HLV K220 Module");
    const QJsonObject run = listJson({"--kind", "run"})[0].toObject();
    EXPECT_EQ(run["identification"].toString(), "HLV K220 Module");
}

TEST_F(HolvarRecords, RunVerdictFollowsItsChecks)
{
    startModules({{3, {}}});
    writeFile("writes.txt", "C B4\r\nS 00\r\nW 01FF, 123456\r\n");
    // 0010 holds B40010 on a fresh module.
    writeFile("mismatch.txt", "C B4\r\nS 00\r\nV 0010, 000000\r\nV 0011, B40011\r\n");
    const struct
    {
        const char *file;
        int status;
        const char *verdict;
    } cases[] = {
        {"writes.txt", 0, "pass"}, // written, and nothing failed
        {"mismatch.txt", 1, "fail"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const HolvarResult run = holvar({"run", c.file, "--port", "COM3", "--serial", c.file});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        const QJsonArray listed = listJson({"--serial", c.file});
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0]["verdict"].toString(), c.verdict);
        EXPECT_EQ(listed[0]["outcome"].toString(), "complete");
    }

    // No module at all: a record of a run that ended in an error, with the reason.
    ports.map(3, QString());
    const HolvarResult none = holvar({"run", "writes.txt", "--serial", "lost"});
    EXPECT_EQ(none.status, 4);
    const QJsonArray listed = listJson({"--serial", "lost"});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]["outcome"].toString(), "no module");
    EXPECT_EQ(listed[0]["verdict"].toString(), "none");
    EXPECT_FALSE(listed[0]["error"].toString().isEmpty());
}

// Root writes anywhere: a run that must meet a read-only file gives up the capabilities
// that let it pass over file permissions (it keeps its user, so it still reaches the
// simulator's devices and the test's settings).
void withoutPermissionOverride()
{
    if (::geteuid() != 0)
        return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            ::_exit(99);
}

TEST_F(HolvarRecords, RecordNotStoredIsStatusFiveWithTheVerdictStanding)
{
    startModules({{1, {}}, {3, {}}});
    // The records file made (a read command makes none; sync makes it before it finds no
    // server), then made read-only with its folder.
    ASSERT_EQ(holvar({"records", "sync"}).status, 2);
    ASSERT_TRUE(QFile::exists(recordsFile()));
    const QString readOnlyData = dataHome;
    const QString station = QFileInfo(recordsFile()).path();
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    for (const QString &file : QDir(station).entryList(QDir::Files))
        QFile::setPermissions(station + "/" + file, readOnly);
    QFile::setPermissions(station, readOnly);
    // A data folder under a plain file: the records' folder cannot be made.
    writeFile("blocker", "");
    const QString blockedData = path("blocker/data");

    const QString notStored = "The record of this run could not be stored: ";
    const struct
    {
        const char *name;
        QString data;
        QStringList arguments;
        const char *verdictLine; // the start of a line of standard output
        QStringList said;        // each the start of a line of standard error
        const char *why;         // in each of them
    } cases[] = {
        {"test, read-only file",
         readOnlyData,
         {"test", "good.cfg", "--port", "COM3"},
         "OK",
         {notStored},
         "records.sqlite"},
        {"run, folder cannot be made",
         blockedData,
         {"run", "check.txt", "--port", "COM3"},
         "Validate B4:0001FF,123456  123456",
         {notStored},
         "its folder cannot be made"},
        // Several modules: each says whose record it was; the summary keeps the verdicts.
        {"update of two, read-only file",
         readOnlyData,
         {"update", "k220.enc", "--images", "images", "--port", "COM3", "--port", "COM1"},
         "COM3   passed",
         {"COM1: " + notStored, "COM3: " + notStored},
         "records.sqlite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dataHome = c.data;
        childModifier = withoutPermissionOverride;
        const HolvarResult run = holvar(c.arguments);
        childModifier = nullptr;
        ASSERT_NE(run.status, 99) << "could not give up the capabilities";
        EXPECT_EQ(run.status, 5) << run.err.toStdString();
        const QStringList out = run.outLines();
        EXPECT_TRUE(std::any_of(out.cbegin(), out.cend(), [&](const QString &line) {
            return line.startsWith(c.verdictLine);
        })) << run.out.toStdString();
        QStringList said = QString::fromLocal8Bit(run.err).split('\n', Qt::SkipEmptyParts);
        said.sort();
        ASSERT_EQ(said.size(), c.said.size()) << run.err.toStdString();
        for (qsizetype i = 0; i < said.size(); ++i) {
            EXPECT_TRUE(said[i].startsWith(c.said[i])) << said[i].toStdString();
            EXPECT_TRUE(said[i].contains(c.why)) << said[i].toStdString();
        }
    }

    // The JSON verdict stands too; its status is the program's.
    dataHome = blockedData;
    const HolvarResult json = holvar({"test", "good.cfg", "--port", "COM3", "--json"});
    EXPECT_EQ(json.status, 5);
    EXPECT_EQ(json.json()["verdict"].toString(), "passed");
    EXPECT_EQ(json.json()["banner"].toString(), "OK");
    EXPECT_EQ(json.json()["exitStatus"].toInt(), 5);

    QFile::setPermissions(station, readOnly | QFileDevice::WriteOwner);
}

// The descriptors a process holds open on a file: SQLite opens the file once for each
// connection.
int descriptorsOn(qint64 pid, const QString &file)
{
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return 0;
    int count = 0;
    std::error_code error;
    for (const auto &fd : std::filesystem::directory_iterator(
             QStringLiteral("/proc/%1/fd").arg(pid).toStdString(), error)) {
        std::error_code gone; // a descriptor closed meanwhile
        if (std::filesystem::read_symlink(fd.path(), gone).string() == canonical.toStdString())
            ++count;
    }
    return count;
}

// A rack's modules share one writer of the records file: the process never holds more
// than one connection to it, and each module's record is whole and its own (its port, its
// four phases, its log), the failing module's too, whether the update runs to its end or
// a signal ends it.
TEST_F(HolvarRecords, ARackUpdateWritesWholeRecordsThroughOneConnection)
{
    // A module for each run: a module just reset would start the next update in its reset.
    startModules({{1, {"--paced"}},
                  {2, {"--paced", "--no-go"}},
                  {3, {"--paced"}},
                  {4, {"--paced"}},
                  {5, {"--paced", "--no-go"}},
                  {6, {"--paced"}}});
    const struct
    {
        const char *name;
        int firstCom;
        int signal; // sent once every module is blanking; 0: none
        int status;
        QStringList outcomes; // each module's outcome and verdict, in COM order
    } cases[] = {
        {"to the end", 1, 0, 1, {"complete pass", "complete fail", "complete pass"}},
        {"SIGTERM", 4, SIGTERM, 130, {"cancelled none", "cancelled none", "cancelled none"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments{"update", "k220.enc", "--images", "images"};
        QStringList serials;
        for (int com = c.firstCom; com < c.firstCom + 3; ++com) {
            arguments << "--port" << QStringLiteral("COM%1").arg(com);
            serials << QStringLiteral("SN-R%1").arg(com);
        }
        for (const QString &serial : serials)
            arguments << "--serial" << serial;
        QProcess process;
        startHolvar(process, arguments);
        int most = 0;
        QElapsedTimer clock;
        clock.start();
        bool signalled = c.signal == 0;
        while (!process.waitForFinished(20) && clock.elapsed() < 120000) {
            most = qMax(most, descriptorsOn(process.processId(), recordsFile()));
            if (signalled || clock.elapsed() < 2000)
                continue;
            // Every module blanking, as its record in progress shows.
            const bool allBlanking = std::all_of(serials.cbegin(), serials.cend(), [&](auto &s) {
                const QJsonArray listed = listJson({"--serial", s});
                return listed.size() == 1 &&
                       showJson(listed[0]["id"].toString())["log"].toString().contains(
                           "Loading Blanking");
            });
            if (allBlanking) {
                ::kill(pid_t(process.processId()), c.signal);
                signalled = true;
            }
        }
        ASSERT_EQ(process.state(), QProcess::NotRunning);
        EXPECT_EQ(process.exitCode(), c.status) << process.readAllStandardError().toStdString();
        EXPECT_EQ(most, 1);

        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(serials[i].toStdString());
            const QJsonArray listed = listJson({"--serial", serials[i]});
            ASSERT_EQ(listed.size(), 1);
            const QJsonObject record = showJson(listed[0]["id"].toString());
            EXPECT_EQ(record["port"].toString(), QStringLiteral("COM%1").arg(c.firstCom + i));
            EXPECT_EQ(record["outcome"].toString() + ' ' + record["verdict"].toString(),
                      c.outcomes[i]);
            QStringList phases;
            for (const QJsonValue &phase : record["phases"].toArray())
                phases << phase["name"].toString();
            if (c.outcomes[i] == "complete pass")
                EXPECT_EQ(phases, QStringList({"blanking", "control", "update", "verify"}));
            else
                EXPECT_LE(phases.size(), 1) << phases.join(' ').toStdString();
            EXPECT_TRUE(record["log"].toString().startsWith("Opening the USB port.."))
                << record["log"].toString().toStdString();
        }
    }
}

TEST_F(HolvarRecords, SerialCountThatPairsWithNothingIsAUsageError)
{
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"update", "k220.enc", "--port", "COM1", "--port", "COM2", "--serial", "A"},
         "--serial given 1 times for 2 modules"},
        {{"update", "k220.enc", "--port", "COM1", "--serial", "A", "--serial", "B"},
         "--serial given 2 times for 1 modules"},
        {{"test", "good.cfg", "--serial", "A", "--serial", "B"}, "--serial given 2 times"},
        {{"run", "check.txt", "--serial", ""}, "--serial needs a unit serial"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const HolvarResult run = holvar(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Nothing ran, so nothing was recorded.
    EXPECT_FALSE(QFile::exists(recordsFile()));
}

} // namespace

// A test and an update killed half-way (SIGKILL: nothing of the program runs after it)
// leave a record that the next program marks interrupted and that keeps what the run had
// told: the module, the checks and phases done, and the log up to the line last shown.
TEST_F(HolvarRecords, KilledRunsKeepTheirLogChecksAndPhases)
{
    startModules({{3, {"--paced"}}});
    QByteArray longTest = "$KM220-K\r\n";
    for (int i = 0; i < 40; ++i)
        longTest += QStringLiteral("B400%1%2\r\n*V %1, %2\r\n")
                        .arg(0x100 + i, 4, 16, QChar('0'))
                        .arg(0x100000 + i, 6, 16, QChar('0'))
                        .toUpper()
                        .toLatin1();
    writeFile("long.cfg", longTest);
    QByteArray longImage;
    for (int i = 0; i < 2000; ++i)
        longImage += QByteArray::number(i * 7) + "\r\n";
    writeFile("long.enc", longImage);

    const struct
    {
        const char *name;
        QStringList arguments;
        const char *seen;   // the run is killed once its log shows this line
        int checks;         // at least this many checks kept
        QStringList phases; // the phases kept
    } cases[] = {
        {"test",
         {"test", "long.cfg", "--port", "COM3", "--serial", "SN-KT"},
         "Validate B4:000104",
         5,
         {}},
        {"update",
         {"update", "long.enc", "--images", "images", "--port", "COM3", "--serial", "SN-KU"},
         "Loading Update",
         0,
         {"blanking pass", "control pass"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        startHolvar(process, c.arguments);
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(c.seen) && clock.elapsed() < 60000) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(c.seen)) << out.toStdString();
        // The log reaches the records file as the run goes, half a second behind at most.
        QJsonObject record;
        while (clock.elapsed() < 60000) {
            const QJsonArray listed = listJson({"--serial", c.arguments.last()});
            if (listed.size() == 1) {
                record = showJson(listed[0]["id"].toString());
                if (record["log"].toString().contains(c.seen))
                    break;
            }
            QThread::msleep(100);
        }
        ASSERT_EQ(record["outcome"].toString(), "in progress");
        ::kill(pid_t(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10000));

        // The next tool that writes records marks it (sync opens the file before it finds
        // no server); the read commands show the file as it is.
        EXPECT_EQ(showJson(record["id"].toString())["outcome"].toString(), "in progress");
        ASSERT_EQ(holvar({"records", "sync"}).status, 2);
        const QJsonObject killed = showJson(record["id"].toString());
        EXPECT_EQ(killed["outcome"].toString(), "interrupted");
        EXPECT_EQ(killed["port"].toString(), "COM3");
        QString log = killed["log"].toString();
        log.remove(u'\r');
        // Every line shown up to the one awaited is in the log, in the order shown.
        const QString shown = QString::fromLatin1(out.left(out.indexOf(c.seen)));
        EXPECT_TRUE(log.startsWith(shown)) << log.toStdString() << "\n---\n" << shown.toStdString();
        EXPECT_TRUE(log.contains(c.seen)) << log.toStdString();
        EXPECT_GE(killed["checks"].toArray().size(), c.checks);
        QStringList phases;
        for (const QJsonValue &phase : killed["phases"].toArray())
            phases << phase["name"].toString() + ' ' + phase["outcome"].toString();
        EXPECT_EQ(phases, c.phases);
    }
    const QJsonArray tests =
        listJson(QStringList{QStringLiteral("--serial"), QStringLiteral("SN-KT")});
    ASSERT_EQ(tests.size(), 1);
    EXPECT_EQ(showJson(tests[0]["id"].toString())["sku"].toString(), "KM220-K");
}
