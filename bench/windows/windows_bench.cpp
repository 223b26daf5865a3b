// The two windows as an operator has them, offscreen, against the module simulator paced
// at 9600 baud 8N2 (11 bits a character: 1.146 ms):
//  - tessel: Generate > Read Module Registers, 310 reads of 7 characters out and 3 back
//    (floor 11.46 ms a read; goal <= 1.03), the command box growing and the progress bar
//    moving as the operator sees them;
//  - ostrel: Update Module with a 2,000-word image, its verify read-back of 6 characters
//    out and 3 back a word (floor 10.31 ms; goal <= 1.05) and its load of 5 characters a
//    word (floor 5.73 ms; goal <= 1.03).
// Each figure comes from the simulator's log: the time from one frame's start to the
// next, and the turnaround from the last answer byte in to the next frame's first byte
// out, as a median and a 99th percentile. Beside them, the same exchanges by a raw client
// (plain reads and writes, no window, no event loop): the machine's own share at the time,
// which no tool can go below.
//
// Each measurement runs several times (5 unless --runs N says otherwise), each against a
// fresh simulator: every run is printed, then the best and the median run; a goal is met
// when the median run meets it.
//
//   windows_bench [tessel] [ostrel] [raw] [--runs N]  (all when none is named)
//   windows_bench tessel tessel-every-line            (the dump beside one whose command
//                                                      box shows every line at once, as
//                                                      it did before)
#include "bench/common/exchanges.h"
#include "bench/common/rawclient.h"
#include "link/frames.h"
#include "ostrel/core/mainsub.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/gui/form1.h"
#include "tessel/gui/mainwindow.h"
#include "tests/support/cputime.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/support/scripteddialogs.h"
#include "windowhelpers/crlftextbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace Link;
using namespace Ostrel;
using namespace OstrelWindow;
using namespace TesselWindow;
using namespace WindowHelpers;

namespace {

constexpr double CharacterSeconds = 11 / 9600.0;
bool g_allMet = true;

// everyLine: the command box shows each line at the next round of events, as it did
// before it took a dump's lines a few at a time (for comparison; no goal of its own).
bool tesselDump(BenchExchanges::Runs &runs, bool everyLine = false)
{
    PortMapFixture ports;
    const QString device = ports.devicePath(QStringLiteral("COM1"));
    ports.map(1, device);
    ModsimProcess modsim;
    if (!modsim.start(device, {QStringLiteral("--paced")})) {
        std::printf("modsim did not start: %s\n", qPrintable(modsim.errorOutput()));
        return false;
    }
    ScriptedDialogs dialogs;
    MainWindow window(dialogs);
    window.load();
    window.show();
    if (everyLine)
        window.findChild<CrLfTextBox *>(QStringLiteral("Text1"))->setShowInterval(0);
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processCpuSeconds();
    window.findChild<QAction *>(QStringLiteral("mnuReadReg"))->trigger();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpuEach = (processCpuSeconds() - cpuBefore) / 310;
    const int lines = int(window.findChild<CrLfTextBox *>(QStringLiteral("Text1"))
                              ->text()
                              .count(QStringLiteral("\r\n")));
    std::printf("tessel window, Read Module Registers: %.3f s, %d lines in the command box; "
                "processor time %.3f ms a read (the window's threads included)\n",
                seconds, lines, cpuEach * 1e3);
    const BenchExchanges::Figures figures =
        BenchExchanges::exchangeFigures(modsim.readLog(), "*R", CharacterSeconds);
    BenchExchanges::report(everyLine ? "tessel window: dump, every line shown"
                                     : "tessel window: dump, per read",
                           figures, 10, CharacterSeconds, 1.03);
    runs.add(figures.secondsEach / (10 * CharacterSeconds), figures.medianTurnaround,
             figures.p99Turnaround, cpuEach);
    return lines >= 310;
}

QString writeImage(const QString &path, const QList<qint32> &words)
{
    QByteArray text;
    for (qint32 word : words)
        text += QByteArray::number(word) + "\r\n";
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

bool ostrelUpdate(BenchExchanges::Runs &verifyRuns, BenchExchanges::Runs &loadRuns)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path()); // ostrel takes its fixed images from its start folder
    writeImage(folder.filePath(QStringLiteral("usb_zero.enc")), QList<qint32>(2000, 0));
    writeImage(folder.filePath(QStringLiteral("usb_burn.enc")), randomWords(100));
    const QString update =
        writeImage(folder.filePath(QStringLiteral("km220.enc")), randomWords(2000));

    PortMapFixture ports;
    const QString device = ports.devicePath(QStringLiteral("COM1"));
    ports.map(1, device);
    ModsimProcess modsim;
    if (!modsim.start(device, {QStringLiteral("--paced")})) {
        std::printf("modsim did not start: %s\n", qPrintable(modsim.errorOutput()));
        QDir::setCurrent(previous);
        return false;
    }
    ScriptedDialogs dialogs;
    dialogs.fileName = update;
    bool passed = false;
    {
        Form1 form(dialogs);
        MainSub mainSub(form, form.run());
        form.attach(mainSub);
        mainSub.startUp().Main();
        form.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        const double seconds = clock.nsecsElapsed() / 1e9;
        passed = form.messageText().contains(OstrelText::VerifyPassed);
        std::printf("ostrel window, Update Module: %.3f s, %s\n", seconds,
                    passed ? "VERIFY PASSED" : "did not pass");
        form.close();
    }
    QDir::setCurrent(previous);

    const QList<ModsimProcess::LogEntry> log = modsim.readLog();
    double lastLoadBegin = 0, lastLoadEnd = 0, lastWord = 0;
    for (const ModsimProcess::LogEntry &entry : log) {
        if (entry.dir != ModsimProcess::LogEntry::Frame)
            continue;
        if (entry.frame == LoadBeginCommand())
            lastLoadBegin = entry.time;
        else if (entry.frame == LoadEndCommand())
            lastLoadEnd = entry.time;
        else if (entry.frame.startsWith("*y"))
            lastWord = entry.time;
    }
    // The update image's load: from its begin frame to its last word, as the module got it.
    const double loadSeconds =
        lastWord - lastLoadBegin + LoadBeginCommand().size() * CharacterSeconds;
    const double loadFloor = (LoadBeginCommand().size() + 2000 * 5) * CharacterSeconds;
    const double loadRatio = loadSeconds / loadFloor;
    std::printf("%-44s %.3f s, floor %.3f s, ratio %.4f (goal <= 1.03: %s)\n",
                "ostrel window: load of the update image", loadSeconds, loadFloor, loadRatio,
                loadRatio <= 1.03 ? "met" : "MISSED");
    const BenchExchanges::Figures verify =
        BenchExchanges::exchangeFigures(log, BootReadCommand(), CharacterSeconds, lastLoadEnd);
    BenchExchanges::report("ostrel window: verify, per word", verify, 9, CharacterSeconds, 1.05);
    verifyRuns.add(verify.secondsEach / (9 * CharacterSeconds), verify.medianTurnaround,
                   verify.p99Turnaround);
    loadRuns.add(loadRatio);
    return passed;
}

// The dump's reads and the verify's read-back by the raw client, against a module of
// their own.
bool rawExchanges(BenchExchanges::Runs &dumpRuns, BenchExchanges::Runs &verifyRuns)
{
    bool answered = true;
    {
        PortMapFixture ports;
        const QString device = ports.devicePath(QStringLiteral("COM1"));
        ModsimProcess modsim;
        if (!modsim.start(device, {QStringLiteral("--paced")}))
            return false;
        answered = RawClient::dump(device, 310);
        const BenchExchanges::Figures dump =
            BenchExchanges::exchangeFigures(modsim.readLog(), "*R", CharacterSeconds);
        BenchExchanges::report("raw client (no tool): dump, per read", dump, 10, CharacterSeconds,
                               1.03);
        dumpRuns.add(dump.secondsEach / (10 * CharacterSeconds), dump.medianTurnaround,
                     dump.p99Turnaround);
    }
    PortMapFixture ports;
    const QString device = ports.devicePath(QStringLiteral("COM1"));
    ModsimProcess modsim;
    if (!modsim.start(device, {QStringLiteral("--paced")}))
        return false;
    answered = RawClient::loadAndVerify(device, randomWords(2000)) && answered;
    const QList<ModsimProcess::LogEntry> log = modsim.readLog();
    double lastLoadEnd = 0;
    for (const ModsimProcess::LogEntry &entry : log) {
        if (entry.dir == ModsimProcess::LogEntry::Frame && entry.frame == LoadEndCommand())
            lastLoadEnd = entry.time;
    }
    const BenchExchanges::Figures verify =
        BenchExchanges::exchangeFigures(log, BootReadCommand(), CharacterSeconds, lastLoadEnd);
    BenchExchanges::report("raw client (no tool): verify, per word", verify, 9, CharacterSeconds,
                           1.05);
    verifyRuns.add(verify.secondsEach / (9 * CharacterSeconds), verify.medianTurnaround,
                   verify.p99Turnaround);
    if (!answered)
        std::printf("the raw client missed answers\n");
    return answered;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    int runCount = 5;
    if (const qsizetype at = wanted.indexOf(QStringLiteral("--runs")); at >= 0) {
        runCount = qMax(1, wanted.value(at + 1).toInt());
        wanted.remove(at, qMin<qsizetype>(2, wanted.size() - at));
    }
    const auto asked = [&wanted](const char *name) {
        return wanted.isEmpty() || wanted.contains(QLatin1String(name));
    };
    BenchExchanges::printLoad();
    BenchExchanges::Runs tesselRuns("tessel window: dump, per read", 1.03);
    BenchExchanges::Runs everyLineRuns("tessel window: dump, every line shown", 1.03);
    BenchExchanges::Runs verifyRuns("ostrel window: verify, per word", 1.05);
    BenchExchanges::Runs loadRuns("ostrel window: load of the update image", 1.03);
    BenchExchanges::Runs rawDumpRuns("raw client (no tool): dump, per read", 1.03);
    BenchExchanges::Runs rawVerifyRuns("raw client (no tool): verify, per word", 1.05);
    for (int run = 1; run <= runCount; ++run) {
        std::printf("-- run %d of %d\n", run, runCount);
        if (asked("tessel"))
            g_allMet = tesselDump(tesselRuns) && g_allMet;
        if (asked("ostrel"))
            g_allMet = ostrelUpdate(verifyRuns, loadRuns) && g_allMet;
        if (wanted.contains(QStringLiteral("tessel-every-line")))
            tesselDump(everyLineRuns, true);
        // A reference, not a goal of the tools: its misses do not fail the run.
        if (asked("raw"))
            rawExchanges(rawDumpRuns, rawVerifyRuns);
        BenchExchanges::printLoad();
    }
    std::printf("-- summary\n");
    if (asked("tessel"))
        g_allMet = tesselRuns.summarize() && g_allMet;
    if (asked("ostrel")) {
        g_allMet = verifyRuns.summarize() && g_allMet;
        g_allMet = loadRuns.summarize() && g_allMet;
    }
    if (wanted.contains(QStringLiteral("tessel-every-line")))
        everyLineRuns.summarize();
    if (asked("raw")) {
        rawDumpRuns.summarize();
        rawVerifyRuns.summarize();
    }
    BenchExchanges::printLoad();
    return g_allMet ? 0 : 1;
}
