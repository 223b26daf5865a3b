/*
 * Drives the Manufacturing Test load button against a simulated module. chooseTestFile puts a path
 * in bench.fileNames and calls manufacturingTest. loadModule then scans for the port, reads the
 * file, resets the module and runs the script, leaving a banner caption and a log in bench.result.
 * Whole logs and sent frames are compared, so the exact wording and the order of probe, reset and
 * writes are part of what is checked.
 */
#include "tests/tessel/core/modulefixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace Tessel;

// The manufacturing test's load button against the simulated module.

namespace {

class ManufacturingLoad : public ModuleTest
{
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    void chooseTestFile(const QString &path)
    {
        bench.fileNames = {path};
        utility.manufacturingTest();
    }

    // Every load, passing or failing, must leave the load button enabled again afterwards.
    void expectBanner(const QString &caption)
    {
        EXPECT_EQ(bench.bannerCaption, caption);
        EXPECT_TRUE(bench.loadButtonEnabled);
    }

    // Every load's log starts with these lines: the scan, the port found at COM 3, and the start
    // of reading.
    static QString head()
    {
        return " Scanning COM Port\r\n COM Port Located at COM  3\r\n Reading Configuration \r\n";
    }

private:
    QTemporaryDir m_dir;
};

// A record writes 00A5C3 into B4/00 register 01FF; the V line then checks it.
const QByteArray Configuration = "$HV-TQL483906-0127AE\r\n*C B4\r\nB40001FF00A5C3\r\n"
                                 "*V 01FF, 00A5C3\r\n";
// The comment line's C comes back once, the record's C and S once more.
const QString ConfigurationLog = "Controller Changed to B4\r\n"
                                 "Controller Changed to B4\r\n"
                                 "Special Function Changed to 00\r\n"
                                 "Write     B4:0001FF 00A5C3\r\n"
                                 "Validate B4:0001FF,00A5C3  00A5C3\r\n";

TEST_F(ManufacturingLoad, PassesAMatchingModuleAndFailsAMismatch)
{
    ASSERT_TRUE(connectModule());
    chooseTestFile(writeFile("good.cfg", Configuration));
    bool disabledDuringLoad = false;
    // The timer can only fire while loadModule runs if the event loop is processed during the
    // load, so a true flag shows the button was disabled mid-load.
    QTimer::singleShot(2000, [&] { disabledDuringLoad = !bench.loadButtonEnabled; });
    utility.loadModule();
    expectBanner("OK");
    EXPECT_EQ(bench.bannerText, (Rgb{0, 192, 0}));
    EXPECT_TRUE(disabledDuringLoad);
    EXPECT_EQ(bench.result, head() +
                                " Configuration Read \r\n Reseting Module \r\n"
                                "Writing Configuration\r\n" +
                                ConfigurationLog + "\r\n Configuration Loaded \r\n");
    EXPECT_FALSE(bench.validationButton);
    EXPECT_TRUE(bench.messages.isEmpty());
    // The reset came right after the scan, before the script.
    EXPECT_EQ(frames(3).mid(1, 2), (QList<QByteArray>{"*?", "*#"}));

    QByteArray mismatch = Configuration;
    mismatch.replace("*V 01FF, 00A5C3", "*V 01FF, 00A5C4");
    chooseTestFile(writeFile("mismatch.cfg", mismatch));
    // Choosing a new file clears the previous run's log and banner before anything is loaded.
    EXPECT_TRUE(bench.result.isEmpty());
    EXPECT_TRUE(bench.bannerCaption.isEmpty());
    utility.loadModule();
    expectBanner("FAIL");
    EXPECT_EQ(bench.bannerBackground, (Rgb{255, 128, 128}));
    // A mismatched validation line is marked " ***", and " Validation Failure" follows "
    // Configuration Loaded". This also enables the validation button and sets ValidationFailed.
    EXPECT_TRUE(bench.result.endsWith(
        "Validate B4:0001FF,00A5C4  00A5C3 ***\r\n\r\n Configuration Loaded \r\n"
        " Validation Failure \r\n"));
    EXPECT_TRUE(bench.validationButton);
    EXPECT_TRUE(utility.ValidationFailed());
}

TEST_F(ManufacturingLoad, FailsWhenTheModuleStopsAnswering)
{
    // Probe, reset and write are answered or need no answer; the validation read is not.
    ASSERT_TRUE(connectModule({"--mute-after", "4"}));
    chooseTestFile(writeFile("good.cfg", Configuration));
    utility.loadModule();
    expectBanner("FAIL");
    // The missing reply is logged right after the write, and the run still reaches " Configuration
    // Loaded" before failing validation.
    EXPECT_TRUE(bench.result.endsWith("Write     B4:0001FF 00A5C3\r\n No Reply from Module \r\n"
                                      "\r\n Configuration Loaded \r\n Validation Failure \r\n"));
}

// OK only for a script that wrote or checked the module and held nothing unrecognised.
TEST_F(ManufacturingLoad, PassesOnlyWhatWasWrittenOrChecked)
{
    // Only the tail of each log is compared, from the last script line through the closing verdict
    // lines.
    const struct
    {
        const char *what;
        QStringList options;
        QByteArray file;
        QString banner;
        QString logEnd;
    } cases[] = {
        {"CR-only and mixed line ends are line ends",
         {},
         "*C B4\rB40001FF00A5C3\n*V 01FF, 00A5C3\r\n",
         "OK",
         "Validate B4:0001FF,00A5C3  00A5C3\r\n\r\n Configuration Loaded \r\n"},
        {"W lines alone program without checking",
         {},
         "B40001FF00A5C3\r\nB4000200000001\r\n",
         "OK",
         "Write     B4:000200 000001\r\n\r\n Configuration Loaded \r\n"},
        {"a firmware image picked by mistake",
         {},
         "1193046\r\n0\r\n",
         "FAIL",
         "0\r <--- ??? \r\n\r\n Configuration Loaded \r\n"
         " Unrecognised Line in Configuration \r\n No Register Written or Validated \r\n"},
        {"comments alone test nothing",
         {},
         "** a comment\r\n",
         "FAIL",
         "* a comment\r\n\r\r\n Configuration Loaded \r\n No Register Written or Validated \r\n"},
        {"the module pulled during the reset",
         {"--hangup-after", "2"},
         "B40001FF00A5C3\r\n",
         "FAIL",
         " Com Port is not Opent \r\n\r\n Configuration Loaded \r\n"
         " Register Write Failure \r\n Module Lost During Test \r\n"
         " No Register Written or Validated \r\n"},
    };
    // Each row starts its own simulated module with that row's options, so one row's hangup cannot
    // affect the next.
    for (const auto &c : cases) {
        ModsimProcess module;
        ASSERT_TRUE(startModule(module, c.options)) << c.what;
        chooseTestFile(writeFile("test.cfg", c.file));
        utility.loadModule();
        expectBanner(c.banner);
        EXPECT_TRUE(bench.result.endsWith(c.logEnd)) << c.what << "\n"
                                                     << bench.result.toStdString();
        EXPECT_TRUE(bench.messages.isEmpty()) << c.what;
    }
}

TEST_F(ManufacturingLoad, FailsOnAMissingOrEmptyFile)
{
    ASSERT_TRUE(connectModule());
    const QString missing = writeFile("deleted.cfg", Configuration);
    // The file is deleted after it is chosen, so the failure is met when loadModule reads it, not
    // when the file is picked.
    chooseTestFile(missing);
    QFile::remove(missing);
    utility.loadModule();
    expectBanner("FAIL");
    EXPECT_EQ(bench.result, head() + " Bad or Missing Configuration File\r\n");

    chooseTestFile(writeFile("empty.cfg", ""));
    utility.loadModule();
    expectBanner("FAIL");
    // A missing file and an empty one give different log lines, and both stop after reading,
    // before any reset.
    EXPECT_EQ(bench.result, head() + " Bad Configuration File\r\n");
    // Only the probes went out: no reset, no script.
    EXPECT_EQ(frames(3), (QList<QByteArray>{"*?", "*?", "*?"}));
}

} // namespace
