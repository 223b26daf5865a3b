// Figures of the upgrade tool against the physical limit of its serial line, with the
// module simulator paced at 9600 baud 8N2 (11 bits a character: 1.146 ms):
//  - the same load and verify by a raw client (plain reads and writes, no tool), the
//    machine's own share of each exchange at the time of the run;
//  - loading a 2,000-word image: 5 characters a word, floor 5.73 ms a word (goal <= 1.03);
//  - verifying it: 6 characters out and 3 back a word, floor 10.3 ms (goal <= 1.05), with
//    the turnaround (last answer byte in to the next frame's first byte out) as the
//    module saw it;
//  - a whole passed update against the sum of its fixed waits and its line floor.
#include "bench/common/exchanges.h"
#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "bench/common/rawclient.h"
#include "tests/support/cputime.h"
#include "link/wait.h"
#include "ostrel/core/imagefile.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"
#include "tests/ostrel/quietconsole.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace Link;
using namespace Ostrel;

namespace {

constexpr int UpdateWords = 2000;
constexpr int BlankingWords = 2000;
constexpr int ControlWords = 100;
constexpr double CharacterSeconds = 11.0 / 9600;

QString writeImage(const QTemporaryDir &folder, const QString &name, const QList<qint32> &items)
{
    QByteArray text;
    for (qint32 item : items)
        text += QByteArray::number(item) + "\r\n";
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::printf("cannot write %s\n", qPrintable(path));
    return path;
}

QList<qint32> randomWords(int count)
{
    QList<qint32> words;
    for (int i = 0; i < count; ++i)
        words << qint32(QRandomGenerator::global()->bounded(0x1000000));
    return words;
}

double seconds(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e9;
}

void report(const char *what, double measured, double floor, double goal)
{
    const double ratio = measured / floor;
    std::printf("%-44s %8.3f s  floor %8.3f s  ratio %.4f  (goal <= %.2f: %s)\n", what, measured,
                floor, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

// Time from the module's receipt of the load's first frame to its last word, as the
// simulator logged it, plus the first frame's own time on the line.
double moduleSideLoadSeconds(const ModsimProcess &modsim)
{
    double begin = -1, lastWord = -1;
    for (const ModsimProcess::LogEntry &entry : modsim.readLog()) {
        if (entry.dir != ModsimProcess::LogEntry::Frame)
            continue;
        if (entry.frame == LoadBeginCommand())
            begin = entry.time;
        else if (entry.frame.startsWith("*y"))
            lastWord = entry.time;
    }
    return lastWord - begin + LoadBeginCommand().size() * CharacterSeconds;
}

// The verify's exchanges: the read-back frames after the last load ended.
BenchExchanges::Figures verifyFigures(const ModsimProcess &modsim)
{
    const QList<ModsimProcess::LogEntry> log = modsim.readLog();
    double lastLoadEnd = 0;
    for (const ModsimProcess::LogEntry &entry : log) {
        if (entry.dir == ModsimProcess::LogEntry::Frame && entry.frame == LoadEndCommand())
            lastLoadEnd = entry.time;
    }
    return BenchExchanges::exchangeFigures(log, BootReadCommand(), CharacterSeconds, lastLoadEnd);
}

bool startModule(ModsimProcess &modsim, PortMapFixture &ports)
{
    const QString device = ports.devicePath("module");
    if (!modsim.start(device, {"--paced"})) {
        std::printf("modsim did not start: %s\n", qPrintable(modsim.errorOutput()));
        return false;
    }
    ports.map(1, device);
    return true;
}

void benchLoadAndVerify(MainSub &mainSub, ImageTransfer &transfer, const QString &update,
                        const ModsimProcess &modsim)
{
    SerialPort &port = mainSub.port();
    OpenComPort(port, 1);
    port.Output(BootModeCommand());
    WaitSeconds(0.05, port.run());
    port.Output(ResetCommand());
    WaitSeconds(2, port.run());

    const ImageFile image = ImageFile::read(update, ImageFile::Use::Verified);
    QElapsedTimer clock;
    clock.start();
    transfer.LoadImageFile(image, OstrelText::UpdateLabel);
    const double fixedWaits = 0.05 + 1.0; // after the last word, after the end frame
    const double loadFloor = (LoadBeginCommand().size() + UpdateWords * 5) * CharacterSeconds;
    report("load 2000 words, tool side", seconds(clock) - fixedWaits, loadFloor, 1.03);

    if (!transfer.WaitForGo()) {
        std::printf("the module did not confirm the load\n");
        return;
    }
    mainSub.state().UpdateImagePath = update;
    clock.restart();
    const double cpuBefore = processCpuSeconds();
    const bool verified = transfer.VerifyImage(image);
    const double cpuEach = (processCpuSeconds() - cpuBefore) / UpdateWords;
    report("verify 2000 words", seconds(clock), UpdateWords * 9 * CharacterSeconds, 1.05);
    std::printf("    the tool's processor time: %.3f ms a word\n", cpuEach * 1e3);
    if (!verified)
        std::printf("verification FAILED\n");
    BenchExchanges::report("verify, per word", verifyFigures(modsim), 9, CharacterSeconds, 1.05);
    port.setPortOpen(false);
}

// The same load and read-back by the raw client: the machine's own share of a word.
void benchRawVerify(PortMapFixture &ports, const QList<qint32> &words)
{
    ModsimProcess modsim;
    if (!startModule(modsim, ports))
        return;
    if (!RawClient::loadAndVerify(ports.devicePath("module"), words))
        std::printf("the raw client's load and verify failed\n");
    BenchExchanges::report("raw client (no tool): verify, per word", verifyFigures(modsim), 9,
                           CharacterSeconds, 1.05);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BenchExchanges::printLoad();
    PortMapFixture ports;
    QTemporaryDir images;
    const QList<qint32> updateWords = randomWords(UpdateWords);
    const QString update = writeImage(images, "update.enc", updateWords);

    QuietConsole console;
    const Cancellation run;
    MainSub mainSub(console, run);
    ImageTransfer transfer(mainSub.port(), console);
    mainSub.state().UsbPort = 1;
    mainSub.state().ZeroImagePath =
        writeImage(images, "usb_zero.enc", QList<qint32>(BlankingWords, 0));
    mainSub.state().BurnImagePath = writeImage(images, "usb_burn.enc", randomWords(ControlWords));

    // ostrel_bench [raw] [verify] [update]: the parts named, all three when none is.
    const QStringList wanted = app.arguments().mid(1);
    auto runs = [&wanted](const char *part) {
        return wanted.isEmpty() || wanted.contains(QLatin1String(part));
    };
    if (runs("raw"))
        benchRawVerify(ports, updateWords);
    if (runs("verify")) {
        ModsimProcess modsim;
        if (!startModule(modsim, ports))
            return 1;
        benchLoadAndVerify(mainSub, transfer, update, modsim);
        report("load 2000 words, module side", moduleSideLoadSeconds(modsim),
               (LoadBeginCommand().size() + UpdateWords * 5) * CharacterSeconds, 1.03);
    }

    if (!runs("update")) {
        BenchExchanges::printLoad();
        return 0;
    }
    ModsimProcess modsim;
    if (!startModule(modsim, ports))
        return 1;
    console.chosenImage = update;
    QElapsedTimer clock;
    clock.start();
    mainSub.updateSequence().UpdateModule(console);
    const double whole = seconds(clock);
    if (!console.messageText().contains(OstrelText::VerifyPassed)) {
        std::printf("the update did not pass:\n%s\n", qPrintable(console.messageText()));
        return 1;
    }
    // The fixed waits of a run that passes at the first blanking check: the open, the
    // boot-mode frames, three resets, three loads, one blanking check and the ready check.
    const double fixedWaits = 1.0 + 2 * 0.1 + 3 * 2.05 + 3 * 1.05 + (1.0 + 2.0) + 2.0;
    auto loadCharacters = [](int words) { return 5 + 5 * words + 2; };
    const int characters = 2 + 3 * 2 + loadCharacters(BlankingWords) +
                           loadCharacters(ControlWords) + loadCharacters(UpdateWords) +
                           (2 + UpdateWords) * 6 + 2 * 2 + UpdateWords * 3;
    const double lineFloor = characters * CharacterSeconds;
    std::printf("whole update: fixed waits %.2f s + line floor %.3f s (%d characters)\n",
                fixedWaits, lineFloor, characters);
    report("whole update (2000 + 100 + 2000 words)", whole, fixedWaits + lineFloor, 1.05);
    BenchExchanges::report("whole update: verify, per word", verifyFigures(modsim), 9,
                           CharacterSeconds, 1.05);
    BenchExchanges::printLoad();
    return 0;
}
