// Figures of the module link against their physical limits:
//  - WaitSeconds(1): how far past its deadline it ends (median, max);
//  - processor time spent per second waited;
//  - a register read round trip (7 bytes out, 3 back) through a pseudo-terminal served by
//    the module simulator, unpaced and paced at 9600 baud 8N2, against the line floor
//    of 10 characters of 11 bits: 11.46 ms;
//  - the ready check reading through 100 KB of chatter before "go", against its line time.
#include "link/answers.h"
#include "link/cancellation.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tests/support/cputime.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Link;

namespace {
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchWait()
{
    const Cancellation run;
    std::vector<double> overshootMs;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        WaitSeconds(1.0, run);
        overshootMs.push_back(clock.nsecsElapsed() / 1e6 - 1000.0);
    }
    const double cpuShare = (processCpuSeconds() - cpuBefore) / (total.nsecsElapsed() / 1e9);
    std::printf("WaitSeconds(1) overshoot: median %.3f ms, max %.3f ms (goal: median < 2 ms)\n",
                median(overshootMs), *std::max_element(overshootMs.begin(), overshootMs.end()));
    std::printf("processor while waiting: %.2f%% of a core (goal: < 2%%)\n", cpuShare * 100);
}

void benchRoundTrip(const char *label, const QStringList &options)
{
    PortMapFixture ports;
    ModsimProcess modsim;
    if (!modsim.start(ports.devicePath("COM1"), options)) {
        std::printf("%s: modsim did not start\n", label);
        return;
    }
    ports.map(1, ports.devicePath("COM1"));
    const Cancellation run;
    SerialPort port(run);
    port.setSettings(QString::fromLatin1(WorkSettings));
    if (!port.setPortOpen(true)) {
        std::printf("%s: %s\n", label, qPrintable(port.errorString()));
        return;
    }
    const double floorMs = 10 * port.characterSeconds() * 1000;
    std::vector<double> roundTripMs;
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        port.Input();
        QElapsedTimer clock;
        clock.start();
        port.Output(ReadCommand(0xB4, 0x00, quint16(i)));
        if (readRegisterAnswer(port, 0.6).isEmpty())
            ++failures;
        roundTripMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double med = median(roundTripMs);
    std::printf("register read round trip, %s: median %.2f ms, max %.2f ms, floor %.2f ms, "
                "ratio %.3f%s\n",
                label, med, *std::max_element(roundTripMs.begin(), roundTripMs.end()), floorMs,
                med / floorMs, failures ? " (some reads got no answer!)" : "");
}
// The ready check with 100 KB of chatter before the "go" (the boot loader's answer of an
// unpaced simulator): the time to read through it against the time the same bytes take on
// the line at 9600 baud 8N2, which is how fast a real module could send them.
void benchReadyThroughChatter()
{
    constexpr int Chatter = 100000;
    PortMapFixture ports;
    ModsimProcess modsim;
    if (!modsim.start(ports.devicePath("COM1"),
                      {"--program-time", "0", "--chatter-before-go", QString::number(Chatter)})) {
        std::printf("ready check: modsim did not start\n");
        return;
    }
    ports.map(1, ports.devicePath("COM1"));
    const Cancellation run;
    SerialPort port(run);
    port.setSettings(QString::fromLatin1(WorkSettings));
    if (!port.setPortOpen(true)) {
        std::printf("ready check: %s\n", qPrintable(port.errorString()));
        return;
    }
    port.Output(BootModeCommand());
    WaitSeconds(0.05, run);
    port.Output(ResetCommand());
    WaitSeconds(2, run);
    port.Output(LoadBeginCommand());
    port.Output(LoadEndCommand());
    WaitSeconds(1, run);
    QElapsedTimer clock;
    clock.start();
    port.Output(BootReadCommand());
    const bool ready = readReadyAnswer(port);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double lineSeconds = (Chatter + 2) * port.characterSeconds();
    std::printf("ready check through %d bytes of chatter: %.3f s%s, line time %.1f s, "
                "ratio %.5f (goal: \"go\" found, ratio < 0.01)\n",
                Chatter, seconds, ready ? "" : " (\"go\" MISSED)", lineSeconds,
                seconds / lineSeconds);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchWait();
    benchRoundTrip("unpaced", {});
    benchRoundTrip("paced 9600 8N2", {"--paced"});
    std::printf("goal: paced round trip within 1.1 times the floor\n");
    benchReadyThroughChatter();
    return 0;
}
