// Figures of the register utility's logic, each against its goal:
//  - script: a script that needs no module waits (comments, C and S lines, blank-led and
//    unrecognised lines), 10,000 and 100,000 lines: 100,000 under 2 s, and no more than
//    12 times the 10,000-line run (appending to the result box must stay cheap);
//  - files: saving and opening a script of 10,000 and 100,000 lines: under 1 s each at
//    100,000, and no more than 12 times the 10,000-line figure;
//  - writes: 1,000 W lines against the simulated module: the time beyond their 0.04 s
//    waits under 1 ms a line;
//  - dump: Read Module Registers (310 reads of 7 bytes out and 3 back) against the module
//    paced at 9600 baud 8N2: no more than 1.03 times the line floor of 3.55 s; unpaced,
//    under 0.5 s; with the time of a read and the turnaround (last answer byte in to the
//    next frame's first byte out) as the module saw them.
// The machine is shared, so each script and file figure comes from seven runs: the
// absolute goals are checked on the median elapsed time, the ratios on the least
// processor time of this thread, with the allocator told to keep freed memory: otherwise
// the larger run pays the kernel's first touch of fresh pages, which says nothing about
// the logic's own work.
// Usage: tessel_bench [script] [files] [writes] [dump]   (all when none is named)
#include "bench/common/exchanges.h"
#include "link/cancellation.h"
#include "tessel/core/registerutility.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace Link;
using namespace Tessel;

namespace {
bool g_allMet = true;

void verdict(bool met)
{
    std::printf("  -> %s\n", met ? "goal met" : "GOAL MISSED");
    g_allMet = g_allMet && met;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Timing
{
    double elapsed = 0;
    double processor = 0;
};

Timing measure(const std::function<void()> &work)
{
    QElapsedTimer clock;
    const double processorBefore = threadSeconds();
    clock.start();
    work();
    return {clock.nsecsElapsed() / 1e9, threadSeconds() - processorBefore};
}

// Over the runs: the median elapsed time, and the least processor time, which is the
// run least disturbed by the other work on the machine (caches, memory bandwidth).
Timing summary(std::vector<Timing> runs)
{
    std::sort(runs.begin(), runs.end(), [](auto &a, auto &b) { return a.elapsed < b.elapsed; });
    Timing result{runs[runs.size() / 2].elapsed, runs.front().processor};
    for (const Timing &run : runs)
        result.processor = std::min(result.processor, run.processor);
    return result;
}

constexpr int Runs = 7;

// Lines that run without waiting on the module, in a fixed mix.
QString scriptWithoutWaits(int lines)
{
    static const char *const mix[] = {"* a comment line of ordinary length\r\n",
                                      "C B4\r\n",
                                      "S 02\r\n",
                                      " R 01FF passed over\r\n",
                                      "X unrecognised\r\n",
                                      "c b6\r\n",
                                      "s 00\r\n",
                                      "* another comment\r\n"};
    QString script;
    for (int line = 0; line < lines; ++line)
        script += QLatin1String(mix[line % 8]);
    return script;
}

// A configuration-like script: mostly register writes, with context and comment lines.
QString configurationScript(int lines)
{
    static const char *const controllers[] = {"B2", "B4", "B6", "B8", "BA", "BC", "BE"};
    QString script;
    for (int line = 0; line < lines; ++line) {
        switch (line % 10) {
        case 0:
            script += QStringLiteral("C %1\r\n").arg(controllers[line / 10 % 7]);
            break;
        case 1:
            script += QStringLiteral("S 0%1\r\n").arg(2 * (line / 10 % 3));
            break;
        case 2:
            script += QStringLiteral("* block %1\r\n").arg(line);
            break;
        default:
            script += QStringLiteral("W %1, %2\r\n")
                          .arg(line % 0x13C, 4, 16, QChar('0'))
                          .arg(line, 6, 16, QChar('0'));
        }
    }
    return script;
}

Timing runScript(const QString &script)
{
    SessionRecorder bench;
    const Cancellation run;
    RegisterUtility utility(bench, run);
    bench.watch(utility.display());
    bench.command = script;
    const Timing timing = measure([&] { utility.execute(bench.command); });
    // Every line logs one line but the blank-led ones: 7 of every 8.
    if (bench.result.count(QStringLiteral("\r\n")) != script.count(QStringLiteral("\r\n")) / 8 * 7)
        std::printf("  the run did not log every line\n");
    return timing;
}

void benchScript()
{
    Timing sizes[2];
    const int lines[2] = {10000, 100000};
    for (int size = 0; size < 2; ++size) {
        const QString script = scriptWithoutWaits(lines[size]);
        std::vector<Timing> runs;
        for (int run = 0; run < Runs; ++run)
            runs.push_back(runScript(script));
        sizes[size] = summary(runs);
    }
    const double ratio = sizes[1].processor / sizes[0].processor;
    std::printf("script without waits: 10,000 lines %.3f s, 100,000 lines %.3f s; processor "
                "%.4f s and %.4f s, ratio %.1f (goals: < 2 s, ratio <= 12)\n",
                sizes[0].elapsed, sizes[1].elapsed, sizes[0].processor, sizes[1].processor, ratio);
    verdict(sizes[1].elapsed < 2.0 && ratio <= 12.0);
}

struct FileTimes
{
    Timing save;
    Timing open;
};

FileTimes saveAndOpen(const QString &script)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cfg"));
    SessionRecorder bench;
    const Cancellation run;
    RegisterUtility utility(bench, run);
    bench.watch(utility.display());
    bench.command = script;
    FileTimes times;
    bench.fileNames = {path};
    times.save = measure([&] { utility.fileSaveAs(bench.command); });
    bench.fileNames = {path};
    times.open = measure([&] { utility.fileOpen(); });
    if (!bench.messages.isEmpty())
        std::printf("  unexpected message: %s\n", qPrintable(bench.messages.first()));
    return times;
}

void benchFiles()
{
    FileTimes sizes[2];
    const int lines[2] = {10000, 100000};
    for (int size = 0; size < 2; ++size) {
        const QString script = configurationScript(lines[size]);
        std::vector<Timing> saves;
        std::vector<Timing> opens;
        for (int run = 0; run < Runs; ++run) {
            const FileTimes times = saveAndOpen(script);
            saves.push_back(times.save);
            opens.push_back(times.open);
        }
        sizes[size] = {summary(saves), summary(opens)};
    }
    const double saveRatio = sizes[1].save.processor / sizes[0].save.processor;
    const double openRatio = sizes[1].open.processor / sizes[0].open.processor;
    std::printf("save: 10,000 lines %.3f s, 100,000 lines %.3f s, processor ratio %.1f; "
                "open: %.3f s, %.3f s, processor ratio %.1f (goals: < 1 s, ratio <= 12)\n",
                sizes[0].save.elapsed, sizes[1].save.elapsed, saveRatio, sizes[0].open.elapsed,
                sizes[1].open.elapsed, openRatio);
    verdict(sizes[1].save.elapsed < 1.0 && sizes[1].open.elapsed < 1.0 && saveRatio <= 12.0 &&
            openRatio <= 12.0);
}

// The utility connected to a simulated module on COM1.
struct Connected
{
    Connected() { bench.watch(utility.display()); }

    PortMapFixture ports;
    ModsimProcess modsim;
    SessionRecorder bench;
    const Cancellation run;
    RegisterUtility utility{bench, run};

    bool start(const QStringList &options)
    {
        ports.map(1, ports.devicePath(QStringLiteral("COM1")));
        if (!modsim.start(ports.devicePath(QStringLiteral("COM1")), options))
            return false;
        utility.load();
        return utility.port().PortOpen();
    }
};

void benchWrites()
{
    Connected link;
    if (!link.start({})) {
        std::printf("writes: the simulated module could not be reached\n");
        return verdict(false);
    }
    constexpr int Lines = 1000;
    QString script;
    for (int line = 0; line < Lines; ++line)
        script += QStringLiteral("W %1, %2\r\n").arg(line, 4, 16, QChar('0')).arg(line);
    link.bench.command = script;
    const double seconds = measure([&] { link.utility.execute(script); }).elapsed;
    const double beyondMs = (seconds - Lines * 0.04) * 1000 / Lines;
    std::printf("1,000 W lines: %.3f s, %.3f ms a line beyond the 0.04 s wait (goal: < 1 ms)\n",
                seconds, beyondMs);
    verdict(beyondMs < 1.0 && link.bench.result.count(QStringLiteral("Write     ")) == Lines);
}

constexpr double CharacterSeconds = 11 / 9600.0;

double dumpSeconds(const QStringList &options, int *lines,
                   BenchExchanges::Figures *figures = nullptr)
{
    Connected link;
    if (!link.start(options))
        return -1;
    const double seconds = measure([&] { link.utility.readModuleRegisters(); }).elapsed;
    *lines = int(link.bench.command.count(QStringLiteral("\r\n")));
    if (figures)
        *figures = BenchExchanges::exchangeFigures(link.modsim.readLog(), "*R", CharacterSeconds);
    return seconds;
}

void benchDump()
{
    // 310 reads, each 7 characters out and 3 back, 11 bits a character at 9600 baud.
    const double floor = 310 * 10 * 11 / 9600.0;
    int pacedLines = 0;
    int unpacedLines = 0;
    // Best of three paced dumps: the line floor is fixed, so the least time is the one
    // least disturbed by whatever else the machine was doing.
    double paced = -1;
    BenchExchanges::Figures figures;
    for (int run = 0; run < 3; ++run) {
        BenchExchanges::Figures these;
        const double seconds = dumpSeconds({QStringLiteral("--paced")}, &pacedLines, &these);
        if (seconds > 0 && (paced < 0 || seconds < paced)) {
            paced = seconds;
            figures = these;
        }
    }
    const double unpaced = dumpSeconds({}, &unpacedLines);
    std::printf("dump of 310 registers: paced (best of 3) %.3f s = %.3f x the line floor of %.3f s "
                "(goal: <= 1.03); unpaced %.3f s (goal: < 0.5 s)\n",
                paced, paced / floor, floor, unpaced);
    BenchExchanges::report("dump, per read (best run)", figures, 10, CharacterSeconds, 1.03);
    BenchExchanges::printLoad();
    verdict(paced > 0 && paced / floor <= 1.03 && unpaced > 0 && unpaced < 0.5 &&
            pacedLines == 312 && unpacedLines == 312);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Keep freed memory in the process (see the top of this file).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QStringList wanted = app.arguments().mid(1);
    if (wanted.isEmpty())
        wanted = {QStringLiteral("script"), QStringLiteral("files"), QStringLiteral("writes"),
                  QStringLiteral("dump")};
    if (wanted.contains(QStringLiteral("script")))
        benchScript();
    if (wanted.contains(QStringLiteral("files")))
        benchFiles();
    if (wanted.contains(QStringLiteral("writes")))
        benchWrites();
    if (wanted.contains(QStringLiteral("dump")))
        benchDump();
    return g_allMet ? 0 : 1;
}
