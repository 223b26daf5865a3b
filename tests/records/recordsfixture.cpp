/*
 * Gives each test a temporary folder whose config and data subfolders stand in for XDG_CONFIG_HOME
 * and XDG_DATA_HOME from construction until destruction, with a settings file naming station
 * bench-7 and operator ann. A test can run the records command in its own process through records,
 * or as a child process through startDriver and runDriver; both of the latter start the driver
 * program. records and runDriver give a Run holding the status and both output streams.
 * sampleRecord builds a filled-in record that matches those settings, so the stores and read
 * commands have something ordinary to work on.
 */
#include "tests/records/recordsfixture.h"

#include "holvar/recordscommand.h"
#include "records/recordsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>
#include <QUuid>

// The old values are taken before anything changes, so the destructor can put them back.
RecordsFixture::RecordsFixture()
    : m_previousConfig(qgetenv("XDG_CONFIG_HOME")), m_previousData(qgetenv("XDG_DATA_HOME"))
{
    QDir(m_dir.path()).mkpath("config");
    QDir(m_dir.path()).mkpath("data");
    qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", path("data").toLocal8Bit());
    // The settings are written only after both variables point into the temporary folder.
    writeSettings({{"Station", "bench-7"}, {"Operator", "ann"}});
}

RecordsFixture::~RecordsFixture()
{
    qputenv("XDG_CONFIG_HOME", m_previousConfig);
    qputenv("XDG_DATA_HOME", m_previousData);
}

QString RecordsFixture::defaultRecordsPath() const
{
    // This is the data subfolder plus Holvar/records.sqlite, under the folder that XDG_DATA_HOME
    // points to for this fixture.
    return path("data/Holvar/records.sqlite");
}

void RecordsFixture::writeSettings(const QList<std::pair<QString, QString>> &keys) const
{
    // Written as a station's engineer writes it, by hand: each value verbatim.
    QString text = "[Records]\n";
    for (const auto &[key, value] : keys)
        text += key + '=' + value + '\n';
    // Nothing is quoted or escaped here, so the text reaches the file exactly as the key and value
    // pairs spell it.
    writeSettingsText(text);
}

void RecordsFixture::writeSettingsText(const QString &text) const
{
    const QString file = Records::RecordSettings::filePath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    // Truncate replaces any earlier settings completely. A failure to open or to write stops the
    // whole test program through qFatal.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(file));
}

void RecordsFixture::startDriver(QProcess &process, const QStringList &arguments) const
{
    // RECORDS_DRIVER is the driver program's path, set when the tests are built.
    process.setProgram(RECORDS_DRIVER);
    process.setArguments(arguments);
    process.start();
}

RecordsFixture::Run RecordsFixture::records(const QStringList &arguments)
{
    Run run;
    // Both streams write into the Run's own strings.
    QTextStream out(&run.out), err(&run.err);
    run.status = int(Holvar::RecordsCommand::runRecordsCommand(arguments, out, err));
    // QTextStream buffers its text, and run is copied out before the streams are destroyed.
    // Without these flushes, the returned out and err could miss their last text.
    out.flush();
    err.flush();
    return run;
}

RecordsFixture::Run RecordsFixture::runDriver(const QStringList &arguments,
                                              const std::function<void()> &childModifier) const
{
    QProcess process;
    // Qt runs the modifier in the child after the fork and before the driver is executed.
    if (childModifier)
        process.setChildProcessModifier(childModifier);
    startDriver(process, arguments);
    Run run;
    // After 60 seconds the child is killed and reaped, and the Run returns with only err set.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = "records_driver did not end";
        return run;
    }
    // A crash or a kill gives -1, which no normal exit code can be.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Records::Record RecordsFixture::sampleRecord(Records::Kind kind, const QString &serial,
                                             const QDateTime &started)
{
    using namespace Records;
    Record record;
    // A fresh id for each call lets several sample records sit in one file side by side.
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.kind = kind;
    record.station = "bench-7";
    record.operatorName = "ann";
    record.tool = kind == Kind::Update ? "ostrel" : "tessel";
    record.toolVersion = "2.7";
    record.port = "COM3";
    record.device = "/dev/ttyUSB0";
    record.identification = "KM220 V2.1";
    record.sku = "KM220-A";
    record.serial = serial;
    record.inputs = {{"configuration", "km220.cfg", 120, QString(64, 'a')}};
    record.started = started;
    // The offset is 3600 seconds, and ended is exactly durationMs (1500 ms) after started.
    record.utcOffsetSeconds = 3600;
    record.ended = started.addMSecs(1500);
    record.durationMs = 1500;
    record.outcome = Outcome::Complete;
    record.verdict = Verdict::Pass;
    record.checks = {{"W", "B4/00", "01FF", "000000", "", "written"},
                     {"V", "B4/00", "01FF", "000000", "000000", "pass"},
                     {"R", "B4/00", "0200", "", "12AB34", "read"}};
    // Only update records get phases, four of them, and the last one fails at 0x0100.
    if (kind == Kind::Update)
        record.phases = {{"blanking", "pass", 3, 8192, ""},
                         {"load", "pass", 0, 8192, ""},
                         {"ready check", "pass", 1, 0, ""},
                         {"verify", "fail", 0, 8192, "0x0100"}};
    record.log = "Controller Changed to B4\r\nWrite     01FF 000000\r\nsay \"hi\", then, go\r\n";
    return record;
}
