// The soak run: 10,000 register operations and 20 updates against the module simulator,
// each batch of operations and each update against a module with a fault drawn at random
// from the fault matrix's. Prints the process's resident memory at the start, in the
// middle and at the end (it must stay flat), and every operation that outlived its bound
// (nothing may hang). Not a test: it runs for several minutes.
#include "link/cancellation.h"
#include "ostrel/core/mainsub.h"
#include "tessel/core/registerutility.h"
#include "tests/ostrel/quietconsole.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

using namespace Link;
using namespace Ostrel;
using namespace Tessel;

namespace {

constexpr int RegisterOperations = 10000;
constexpr int Updates = 20;

// Resident memory of this process in KiB.
long residentKiB()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

struct Fault
{
    const char *name;
    QStringList options;
    // A fault that makes every reply window run out costs 0.6 s an operation: such a
    // batch is short.
    bool slow;
};

// The register faults of the matrix, and a healthy module; a vanishing module goes at a
// random frame of its batch.
QList<Fault> registerFaults()
{
    return {{"healthy", {}, false},
            {"vanishes", {"--hangup-after"}, false},
            {"silent", {"--mute-after", "1"}, true},
            {"short reply", {"--short-replies"}, true},
            {"extra bytes", {"--extra-bytes", "4"}, false},
            {"split reply", {"--byte-gap", "5"}, false},
            {"late reply", {"--reply-delay", "800"}, true},
            {"corrupted word", {"--corrupt-register", "01FF,0100"}, false},
            {"stray bytes", {"--stray-bytes", "\\xEEgoHLV", "--stray-delay", "2"}, false}};
}

QList<Fault> updateFaults()
{
    return {{"healthy", {}, false},
            {"vanishes", {"--hangup-after", "60"}, false},
            {"silent", {"--silent"}, false},
            {"short reply", {"--short-replies"}, false},
            {"extra bytes", {"--extra-bytes", "4"}, false},
            {"split reply", {"--byte-gap", "20"}, false},
            {"late reply", {"--reply-delay", "1200"}, false},
            {"corrupted word", {"--corrupt-word", "7"}, false},
            {"no go", {"--no-go"}, false}};
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::printf("cannot write %s\n", qPrintable(path));
    return path;
}

QByteArray image(int words, int first)
{
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number(first + 7 * i) + "\r\n";
    return text;
}

struct Tally
{
    int operations = 0;
    int hung = 0;
    double longest = 0;

    void time(const QElapsedTimer &clock, double bound, const char *what)
    {
        const double seconds = clock.nsecsElapsed() / 1e9;
        longest = std::max(longest, seconds);
        if (seconds > bound) {
            ++hung;
            std::printf("  HUNG? %s took %.2f s (bound %.2f s)\n", what, seconds, bound);
        }
    }
};

QString randomOperation(QRandomGenerator &random)
{
    const int address = random.bounded(0x13C);
    const QString reg = QString("%1").arg(address, 4, 16, QChar('0')).toUpper();
    switch (random.bounded(3)) {
    case 0:
        return "R " + reg + "\r\n";
    case 1:
        return "W " + reg + ", " + QString::number(random.bounded(0x1000000), 16) + "\r\n";
    default:
        return "V " + reg + ", 000000\r\n";
    }
}

void soakRegisters(PortMapFixture &ports, Tally &tally, QRandomGenerator &random)
{
    SessionRecorder bench;
    Cancellation run;
    RegisterUtility utility(bench, run);
    bench.watch(utility.display());
    const QString device = ports.devicePath("COM3");
    ports.map(3, device);
    const QList<Fault> faults = registerFaults();
    int batches = 0;
    long middle = -1;
    while (tally.operations < RegisterOperations) {
        const Fault &fault = faults[random.bounded(faults.size())];
        const int size = std::min(fault.slow ? 8 : 250, RegisterOperations - tally.operations);
        QStringList options = fault.options;
        if (options == QStringList{"--hangup-after"})
            options << QString::number(2 + random.bounded(size));
        ModsimProcess modsim;
        modsim.expectErrors(); // noise and faults are the point; nothing is checked here
        if (!modsim.start(device, options)) {
            std::printf("modsim did not start: %s\n", qPrintable(modsim.errorOutput()));
            return;
        }
        QElapsedTimer clock;
        clock.start();
        utility.scanPort();
        tally.time(clock, 3.0, "S&can Port");
        for (int i = 0; i < size; ++i) {
            bench.command = randomOperation(random);
            clock.restart();
            utility.execute(bench.command);
            tally.time(clock, 1.0, "a register line");
            ++tally.operations;
            // The log is the window's: an operator clears it now and then.
            if (bench.result.size() > 100000)
                bench.result.clear();
        }
        ++batches;
        if (middle < 0 && tally.operations >= RegisterOperations / 2) {
            middle = residentKiB();
            std::printf("resident after %d register operations: %ld KiB\n", tally.operations,
                        middle);
        }
    }
    std::printf("%d register operations in %d batches\n", tally.operations, batches);
}

void soakUpdates(PortMapFixture &ports, Tally &tally, QRandomGenerator &random)
{
    QTemporaryDir images;
    QuietConsole console;
    Cancellation run;
    MainSub tool(console, run);
    const QString device = ports.devicePath("COM4");
    ports.map(4, device);
    tool.state().UsbPort = 4;
    tool.state().ZeroImagePath = writeFile(images, "usb_zero.enc", image(20, 0));
    tool.state().BurnImagePath = writeFile(images, "usb_burn.enc", image(5, 0x1000));
    console.chosenImage = writeFile(images, "update.enc", image(20, 0xABC000));
    const QList<Fault> faults = updateFaults();
    int passed = 0;
    for (int i = 0; i < Updates; ++i) {
        const Fault &fault = faults[random.bounded(faults.size())];
        ModsimProcess modsim;
        modsim.expectErrors();
        if (!modsim.start(device, fault.options))
            return;
        QElapsedTimer clock;
        clock.start();
        tool.updateSequence().UpdateModule(console);
        // Seven blanking checks, three resets and the loads: about 30 s at the most.
        tally.time(clock, 45.0, "an update");
        passed += console.messageText().contains("VERIFY PASSED");
        std::printf("  update %2d, %-14s %5.1f s, %s\n", i + 1, fault.name,
                    clock.nsecsElapsed() / 1e9,
                    console.messageText().contains("VERIFY PASSED") ? "passed" : "failed");
        if (i == Updates / 2 - 1)
            std::printf("resident after %d updates: %ld KiB\n", i + 1, residentKiB());
    }
    std::printf("%d updates, %d passed\n", Updates, passed);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Each figure shows as it comes, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PortMapFixture ports;
    const quint32 seed = QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    std::printf("seed %u\n", seed);
    QElapsedTimer whole;
    whole.start();
    std::printf("resident at start: %ld KiB\n", residentKiB());

    Tally tally;
    soakRegisters(ports, tally, random);
    std::printf("resident after the register operations: %ld KiB\n", residentKiB());
    soakUpdates(ports, tally, random);
    std::printf("resident at the end: %ld KiB\n", residentKiB());
    std::printf("longest single operation %.2f s; %d outlived their bound; whole run %.0f s\n",
                tally.longest, tally.hung, whole.nsecsElapsed() / 1e9);
    return tally.hung == 0 ? 0 : 1;
}
