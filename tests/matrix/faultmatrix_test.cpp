#include "link/cancellation.h"
#include "link/wait.h"
#include "ostrel/core/mainsub.h"
#include "tessel/core/registerutility.h"
#include "tests/matrix/faultmatrix.h"
#include "tests/ostrel/quietconsole.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Link;
using namespace Ostrel;
using namespace Tessel;

// Each cell of the fault matrix against the real module simulator on a pseudo-terminal,
// driven through the tools' own interfaces. For every cell: no crash, an end within the
// operation's waits plus a margin, the report the operator must get (and never a false
// pass), the port closed where the device went, no file changed, and the next operation
// working once the module is back and found again.

using namespace FaultMatrix;

namespace {

// The manufacturing test's file: a write and its check, then a read of another register.
const QByteArray TestConfiguration = "$HV-TQL483906-0127AE\r\nB40001FF00A5C3\r\n"
                                     "*V 01FF, 00A5C3\r\n*R 0100\r\n";
const QString Script = "C B4\r\nS 00\r\nW 01FF, 00A5C3\r\nV 01FF, 00A5C3\r\n#\r\nR 0100\r\n";

QByteArray imageText(int words, int first, int step)
{
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(first + i * step) + "\r\n";
    return text;
}

class FaultMatrixTest : public ::testing::TestWithParam<Cell>
{
protected:
    void SetUp() override
    {
        device = ports.devicePath("COM3");
        ports.map(3, device);
        configuration = write("station.cfg", TestConfiguration);
        zeroImage = write("usb_zero.enc", imageText(20, 0, 0));
        burnImage = write("usb_burn.enc", imageText(5, 0x123456, 3));
        updateImage = write("km220.enc", imageText(20, 0xABC000, 0x111));
        before = snapshot();
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> contents;
        for (const QString &name : QDir(files.path()).entryList(QDir::Files)) {
            QFile file(QDir(files.path()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                contents.insert(name, file.readAll());
        }
        return contents;
    }

    void expectReport(const Cell &cell, const QString &report, double seconds)
    {
        // The closing note's table is made from these lines.
        std::printf("report after %.2f s:\n%s\n", seconds, qPrintable(report));
        EXPECT_LT(seconds, cell.limitSeconds) << qPrintable(report);
        EXPECT_TRUE(report.contains(cell.expected))
            << "expected " << qPrintable(cell.expected) << " in\n"
            << qPrintable(report);
        if (!cell.forbidden.isEmpty()) {
            EXPECT_FALSE(report.contains(cell.forbidden))
                << "a false " << qPrintable(cell.forbidden) << " in\n"
                << qPrintable(report);
        }
        EXPECT_EQ(snapshot(), before) << "a file changed";
    }

    void runUtilityCell(const Cell &cell);
    void runUpdateCell(const Cell &cell);
    void runHolvarCell(const Cell &cell);
    struct Ended
    {
        int status = -1;
        QString report;
    };
    Ended holvar(const QStringList &arguments);

    PortMapFixture ports;
    QTemporaryDir files;
    // Where holvar keeps its records: not among the files that must not change.
    QTemporaryDir records;
    QString device;
    QString configuration, zeroImage, burnImage, updateImage;
    QMap<QString, QByteArray> before;
};

void FaultMatrixTest::runUtilityCell(const Cell &cell)
{
    SessionRecorder bench;
    Cancellation run;
    RegisterUtility utility(bench, run);
    bench.watch(utility.display());
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(device, cell.options));

    const bool vanishes = cell.fault == Fault::Vanishes;
    if (cell.operation != Operation::StartUpScan) {
        utility.load();
        // A single frame meets a device already gone (it goes during the start-up's
        // settling second); S&can Port's faults may already keep the start-up from it.
        const QList<Operation> singleFrame{Operation::Read, Operation::Write, Operation::Validate,
                                           Operation::ResetAndSave};
        if (vanishes && singleFrame.contains(cell.operation))
            waitUntil(3, run, [&] { return !utility.port().PortOpen(); });
        else if (cell.operation != Operation::ScanPort) {
            ASSERT_TRUE(utility.port().PortOpen()) << qPrintable(bench.command);
        }
        bench.result.clear();
        bench.command.clear();
        bench.status.clear();
    }

    QElapsedTimer clock;
    clock.start();
    auto execute = [&](const QString &script) {
        bench.command = script;
        utility.execute(bench.command);
    };
    switch (cell.operation) {
    case Operation::StartUpScan:
        utility.load();
        break;
    case Operation::ScanPort:
        utility.scanPort();
        break;
    case Operation::Read:
        execute("R 01FF\r\n");
        break;
    case Operation::Write:
        execute("W 01FF, 00A5C3\r\n");
        break;
    case Operation::Validate:
        execute("V 01FF, B201FF\r\n");
        break;
    case Operation::Script:
        execute(Script);
        break;
    case Operation::ResetAndSave:
        utility.resetAmplifier();
        bench.answers = {Questions::Answer::Yes};
        utility.saveSettings();
        break;
    case Operation::Dump:
        utility.readModuleRegisters();
        break;
    case Operation::ManufacturingLoad:
        bench.fileNames = {configuration};
        utility.manufacturingTest();
        bench.result.clear();
        utility.loadModule();
        break;
    default: // the update and holvar's rows have runners of their own
        break;
    }
    const double seconds = clock.elapsed() / 1000.0;
    const QString report = "banner:" + bench.bannerCaption + "\nstatus:" + bench.status +
                           "\ncommand:" + bench.command + "\nresult:" + bench.result +
                           "\nmessages:" + bench.messages.join('|');
    expectReport(cell, report, seconds);
    if (vanishes) {
        EXPECT_FALSE(utility.port().PortOpen());
    }

    // The module is back, healthy: S&can Port finds it and a read works.
    modsim.stop();
    ModsimProcess healthy;
    ASSERT_TRUE(healthy.start(device));
    utility.scanPort();
    EXPECT_TRUE(utility.port().PortOpen());
    bench.result.clear();
    execute("C B2\r\nS 00\r\nR 01FF\r\n");
    EXPECT_TRUE(bench.result.endsWith("Read      B2:0001FF B201FF\r\n"))
        << qPrintable(bench.result);
}

void FaultMatrixTest::runUpdateCell(const Cell &cell)
{
    QuietConsole console;
    Cancellation run;
    MainSub tool(console, run);
    tool.state().UsbPort = 3;
    tool.state().ZeroImagePath = zeroImage;
    tool.state().BurnImagePath = burnImage;
    console.chosenImage = updateImage;
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(device, cell.options));

    QElapsedTimer clock;
    clock.start();
    tool.updateSequence().UpdateModule(console);
    expectReport(cell, console.messageText(), clock.elapsed() / 1000.0);
    EXPECT_FALSE(tool.port().PortOpen());

    // A healthy module on the same port: the next update passes.
    modsim.stop();
    ModsimProcess healthy;
    ASSERT_TRUE(healthy.start(device));
    tool.updateSequence().UpdateModule(console);
    EXPECT_TRUE(console.messageText().contains("VERIFY PASSED"))
        << qPrintable(console.messageText());
    EXPECT_FALSE(tool.port().PortOpen());
}

FaultMatrixTest::Ended FaultMatrixTest::holvar(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", records.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(files.path());
    process.start(HOLVAR_PROGRAM, arguments);
    EXPECT_TRUE(process.waitForStarted()) << qPrintable(process.errorString());
    // The cell's own limit is checked by the caller; this one only keeps a hang from
    // holding the whole run.
    EXPECT_TRUE(process.waitForFinished(90000)) << "holvar did not end";
    Ended ended;
    ended.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ended.report = QString("status:%1\nout:\n%2err:\n%3")
                       .arg(ended.status)
                       .arg(QString::fromLatin1(process.readAllStandardOutput()),
                            QString::fromLatin1(process.readAllStandardError()));
    return ended;
}

void FaultMatrixTest::runHolvarCell(const Cell &cell)
{
    const QString script = write("matrix.txt", Script.toLatin1());
    before = snapshot();
    ModsimProcess modsim;
    ASSERT_TRUE(modsim.start(device, cell.options));

    const QStringList port{"--port", "COM3"};
    QStringList arguments;
    switch (cell.operation) {
    case Operation::HolvarProbe:
        arguments = QStringList{"ports", "--probe"};
        break;
    case Operation::HolvarRun:
        arguments = QStringList{"run", script} + port;
        break;
    case Operation::HolvarTest:
        arguments = QStringList{"test", configuration} + port;
        break;
    case Operation::HolvarDump:
        arguments = QStringList{"dump"} + port;
        break;
    case Operation::HolvarUpdate:
        arguments = QStringList{"update", updateImage, "--images", files.path()} + port;
        break;
    default:
        FAIL() << "not a row of holvar's";
    }
    QElapsedTimer clock;
    clock.start();
    const Ended ended = holvar(arguments);
    expectReport(cell, ended.report, clock.elapsed() / 1000.0);
    EXPECT_EQ(ended.status, cell.exitStatus) << qPrintable(ended.report);

    // The module is back, healthy: the next command finds it and reads.
    modsim.stop();
    ModsimProcess healthy;
    ASSERT_TRUE(healthy.start(device));
    const QString read = write("read.txt", "C B2\r\nS 00\r\nR 01FF\r\n");
    const Ended next = holvar({"run", read});
    EXPECT_EQ(next.status, 0) << qPrintable(next.report);
    EXPECT_TRUE(next.report.contains("Read      B2:0001FF B201FF\n")) << qPrintable(next.report);
}

TEST_P(FaultMatrixTest, Cell)
{
    const Cell &cell = GetParam();
    if (isHolvar(cell.operation))
        runHolvarCell(cell);
    else if (cell.operation == Operation::Update)
        runUpdateCell(cell);
    else
        runUtilityCell(cell);
}

// The cells where the fault can meet the operation; the others are listed below.
QList<Cell> applicableCells()
{
    QList<Cell> applicable;
    for (const Cell &cell : cells()) {
        if (cell.notApplicable.isEmpty())
            applicable.append(cell);
    }
    return applicable;
}

// The cells that cannot happen run nothing; they are named here with the reason, so the
// matrix's output stays whole.
TEST(FaultMatrixTable, NotApplicableCellsSayWhy)
{
    int count = 0;
    for (const Cell &cell : cells()) {
        if (cell.notApplicable.isEmpty())
            continue;
        ++count;
        std::printf("not applicable: %s / %s: %s\n", qPrintable(name(cell.operation)),
                    qPrintable(name(cell.fault)), qPrintable(cell.notApplicable));
    }
    std::printf("%d of %lld cells not applicable\n", count, static_cast<long long>(cells().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, FaultMatrixTest, ::testing::ValuesIn(applicableCells()),
    [](const ::testing::TestParamInfo<Cell> &info) {
        return (name(info.param.operation) + "_" + name(info.param.fault)).toStdString();
    });

} // namespace
