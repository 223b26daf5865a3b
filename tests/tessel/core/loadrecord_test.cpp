/*
 * Checks the station record that each Manufacturing Test load stores in the SQLite file named by
 * the per-user Records/Path setting, run against the simulated module. The fixture points that
 * setting at a temporary file on construction and removes it on destruction, so each test gets its
 * own store. load() chooses a file and runs it, and records() reads the store back through
 * RecordStore. The cases cover a pass and a fail, a file that cannot be run, and a store that
 * cannot be opened.
 */
#include "records/recordstore.h"
#include "tests/tessel/core/modulefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Each manufacturing test load leaves one station record, in the SQLite file the settings
// name, against the simulated module.

namespace {

using namespace Records;

class LoadRecord : public ModuleTest
{
protected:
    // m_dir is constructed before this body runs, so its path is valid here, and the setting is in
    // place before any load.
    LoadRecord() { useRecordsFile(m_dir.filePath("records.sqlite")); }
    // Removing the key rather than storing an empty path leaves no trace of the temporary file in
    // the user's settings.
    ~LoadRecord() override { useRecordsFile(QString()); }

    // Static and callable at any time, so a test can redirect the store after construction, as the
    // unstorable-record test does.
    static void useRecordsFile(const QString &path)
    {
        QSettings settings(QSettings::UserScope, "Holvar", "records");
        if (path.isEmpty())
            settings.remove("Records/Path");
        else
            settings.setValue("Records/Path", path);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // manufacturingTest takes its file from bench.fileNames, and only then does loadModule run it,
    // so this order is required.
    void load(const QString &path)
    {
        bench.fileNames = {path};
        utility.manufacturingTest();
        utility.loadModule();
    }

    // The station's records, newest first, whole.
    QList<Record> records()
    {
        RecordStore store;
        EXPECT_TRUE(store.open(m_dir.filePath("records.sqlite"))) << store.error().toStdString();
        QList<Record> all;
        EXPECT_TRUE(store.list({}, &all, true)) << store.error().toStdString();
        return all;
    }

    QTemporaryDir m_dir;
};

// A $ SKU line, a C comment, one record writing 00A5C3 to register 01FF on B4, then a V and an R
// of that register: the three checks expected below.
const QByteArray Configuration = "$HV-TQL483906-0127AE\r\n*C B4\r\nB40001FF00A5C3\r\n"
                                 "*V 01FF, 00A5C3\r\n*R 01FF\r\n";

TEST_F(LoadRecord, APassAndAFailEachLeaveTheirRecord)
{
    ASSERT_TRUE(connectModule());
    const QString good = writeFile("good.cfg", Configuration);
    load(good);
    ASSERT_EQ(bench.bannerCaption, "OK");
    QByteArray mismatch = Configuration;
    // Only the expected V data changes, so the module still reads back 00A5C3 and the check
    // disagrees while the write is unchanged.
    mismatch.replace("*V 01FF, 00A5C3", "*V 01FF, 00A5C4");
    load(writeFile("mismatch.cfg", mismatch));
    ASSERT_EQ(bench.bannerCaption, "FAIL");
    EXPECT_TRUE(bench.messages.isEmpty());

    const QList<Record> all = records();
    ASSERT_EQ(all.size(), 2);
    // Index 1 is the older pass because records() returns newest first, which the sequence
    // comparison at the end confirms.
    const Record &pass = all[1];
    EXPECT_EQ(pass.kind, Kind::Test);
    EXPECT_EQ(pass.tool, "tessel");
    EXPECT_EQ(pass.outcome, Outcome::Complete);
    EXPECT_EQ(pass.verdict, Verdict::Pass);
    EXPECT_EQ(pass.port, "COM3");
    EXPECT_EQ(pass.device, ports.devicePath("COM3"));
    EXPECT_TRUE(pass.identification.contains("HLV")) << pass.identification.toStdString();
    EXPECT_EQ(pass.sku, "HV-TQL483906-0127AE");
    ASSERT_EQ(pass.inputs.size(), 1);
    EXPECT_EQ(pass.inputs[0].name, good);
    EXPECT_EQ(pass.inputs[0].size, Configuration.size());
    EXPECT_EQ(pass.inputs[0].sha256,
              QCryptographicHash::hash(Configuration, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(pass.checks, (QList<Check>{{"W", "B4/00", "01FF", "00A5C3", "", "written"},
                                         {"V", "B4/00", "01FF", "00A5C3", "00A5C3", "pass"},
                                         {"R", "B4/00", "01FF", "", "00A5C3", "read"}}));
    EXPECT_TRUE(pass.log.endsWith(" Configuration Loaded \r\n")) << pass.log.toStdString();
    EXPECT_TRUE(pass.log.contains("Validate B4:0001FF,00A5C3  00A5C3\r\n"));

    const Record &fail = all[0];
    EXPECT_EQ(fail.outcome, Outcome::Complete);
    EXPECT_EQ(fail.verdict, Verdict::Fail);
    // The failed check keeps the value expected by the file beside the value actually read.
    EXPECT_EQ(fail.checks[1], (Check{"V", "B4/00", "01FF", "00A5C4", "00A5C3", "fail"}));
    EXPECT_EQ(fail.log, bench.result);
    EXPECT_GT(fail.sequence, pass.sequence);
}

// An empty file still leaves exactly one record, marked BadInput with no verdict, an error text
// and no checks.
TEST_F(LoadRecord, ALoadThatCannotRunSaysWhyAndJudgesNothing)
{
    ASSERT_TRUE(connectModule());
    load(writeFile("empty.cfg", ""));
    ASSERT_EQ(bench.bannerCaption, "FAIL");
    const QList<Record> all = records();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].outcome, Outcome::BadInput);
    EXPECT_EQ(all[0].verdict, Verdict::None);
    EXPECT_EQ(all[0].error, "Bad Configuration File");
    EXPECT_TRUE(all[0].checks.isEmpty());
}

// The run's own banner and log are unaffected; the storage failure arrives as one message after
// them.
TEST_F(LoadRecord, ARecordThatCannotBeStoredIsSaidAfterTheRunsOwnTexts)
{
    // A records file whose folder is a plain file can be neither made nor opened, even by
    // root.
    const QString blocker = writeFile("not-a-folder", "x");
    useRecordsFile(blocker + "/records.sqlite");
    ASSERT_TRUE(connectModule());
    load(writeFile("good.cfg", Configuration));
    EXPECT_EQ(bench.bannerCaption, "OK");
    EXPECT_TRUE(bench.result.endsWith(" Configuration Loaded \r\n"));
    ASSERT_EQ(bench.messages.size(), 1);
    EXPECT_TRUE(bench.messages[0].startsWith("The record of this run could not be stored: "))
        << bench.messages[0].toStdString();
}

} // namespace
