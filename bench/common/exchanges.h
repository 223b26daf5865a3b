#pragma once

#include "tests/support/modsimprocess.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <vector>

// Figures of a run of like exchanges (a frame out, an answer back) as the simulated
// module saw them in its log: the time each exchange took against the line's floor, and
// the tool's turnaround, from the last answer byte reaching the tool to the first byte of
// its next frame leaving it. The log stamps a byte the module sends when it reaches the
// tool, and a byte the module receives when its last bit has arrived, one character
// after it left the tool.
namespace BenchExchanges {

struct Figures
{
    int exchanges = 0;
    double secondsEach = 0;      // from one frame's start to the next one's
    double medianTurnaround = 0; // seconds
    double p99Turnaround = 0;
    double meanTurnaround = 0;
    // The simulated module's own: from the frame's last byte in to its answer's first
    // byte out, late only by the simulator's own wake-ups. Mean, seconds.
    double meanModuleTurnaround = 0;
};

// The exchanges whose frames start with the given bytes and were received from the
// moment `from` on (seconds on the log's clock), taken while such frames follow one
// another: from one such frame to the next.
inline Figures exchangeFigures(const QList<ModsimProcess::LogEntry> &log, const QByteArray &prefix,
                               double characterSeconds, double from = 0)
{
    using Entry = ModsimProcess::LogEntry;
    std::vector<double> turnarounds;
    double moduleTurnarounds = 0;
    int moduleCount = 0;
    double lastRx = -1;
    double lastTx = -1;
    double frameStart = -1; // the first byte of the frame being received left the tool
    double turnaround = -1; // for the frame being received, when it followed an answer
    bool previousMatched = false;
    double between = 0; // the sum of the intervals between such frames
    int intervals = 0;
    int starts = 0;
    double previousStart = -1;
    Entry::Direction previous = Entry::Frame;
    for (const Entry &entry : log) {
        if (entry.dir == Entry::Tx) {
            if (previous == Entry::Rx && previousMatched && lastRx >= 0) {
                moduleTurnarounds += entry.time - characterSeconds - lastRx;
                ++moduleCount;
            }
            lastTx = entry.time;
        } else if (entry.dir == Entry::Rx) {
            lastRx = entry.time;
            if (previous != Entry::Rx) {
                frameStart = entry.time - characterSeconds;
                turnaround = previous == Entry::Tx ? frameStart - lastTx : -1;
            }
        } else if (entry.dir == Entry::Frame) {
            const bool matches = entry.frame.startsWith(prefix) && frameStart >= from;
            if (matches && previousMatched) {
                if (turnaround >= 0)
                    turnarounds.push_back(turnaround);
                between += frameStart - previousStart;
                ++intervals;
            }
            if (matches) {
                previousStart = frameStart;
                ++starts;
            }
            previousMatched = matches;
        }
        if (entry.dir == Entry::Rx || entry.dir == Entry::Tx)
            previous = entry.dir;
    }
    Figures figures;
    figures.exchanges = starts;
    if (moduleCount > 0)
        figures.meanModuleTurnaround = moduleTurnarounds / moduleCount;
    if (intervals > 0)
        figures.secondsEach = between / intervals;
    if (!turnarounds.empty()) {
        std::sort(turnarounds.begin(), turnarounds.end());
        figures.medianTurnaround = turnarounds[turnarounds.size() / 2];
        double sum = 0;
        for (double each : turnarounds)
            sum += each;
        figures.meanTurnaround = sum / double(turnarounds.size());
        figures.p99Turnaround =
            turnarounds[std::min(turnarounds.size() - 1, turnarounds.size() * 99 / 100)];
    }
    return figures;
}

// One line: the exchange against its floor, the turnaround distribution, and the goal.
// Returns whether the goal was met.
inline bool report(const char *what, const Figures &figures, int charactersEach,
                   double characterSeconds, double goal)
{
    const double floor = charactersEach * characterSeconds;
    const double ratio = figures.secondsEach / floor;
    const bool met = figures.exchanges > 1 && ratio <= goal;
    std::printf("%-44s %5d exchanges, %.3f ms each, floor %.3f ms, ratio %.4f (goal <= %.2f: "
                "%s);\n    tool's turnaround median %.3f ms, p99 %.3f ms, mean %.3f ms; the "
                "simulated module's mean %.3f ms\n",
                what, figures.exchanges, figures.secondsEach * 1e3, floor * 1e3, ratio, goal,
                met ? "met" : "MISSED", figures.medianTurnaround * 1e3, figures.p99Turnaround * 1e3,
                figures.meanTurnaround * 1e3, figures.meanModuleTurnaround * 1e3);
    return met;
}

// Several runs of one measurement, so that a hiccup of the machine (another program's
// burst, a stall of the disk) shows as one run out of line rather than as the figure:
// every run is printed, then the best and the median run. Each run keeps all its
// exchanges in its mean; no run is left out of the median.
class Runs
{
public:
    explicit Runs(const char *what, double goal) : m_what(what), m_goal(goal) {}

    // A turnaround or a processor time below 0: not measured.
    void add(double ratio, double medianTurnaround = -1, double p99Turnaround = -1,
             double processorEach = -1)
    {
        m_runs.push_back({ratio, medianTurnaround, p99Turnaround, processorEach});
    }

    // Prints the runs and whether the median run met the goal; returns that.
    bool summarize() const
    {
        if (m_runs.empty()) {
            std::printf("%s: no run\n", m_what);
            return false;
        }
        std::vector<Run> sorted = m_runs;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Run &a, const Run &b) { return a.ratio < b.ratio; });
        const Run &best = sorted.front();
        const Run &median = sorted[sorted.size() / 2]; // of an even count, the worse
        std::printf("%s, %zu runs, ratio by run:", m_what, m_runs.size());
        for (const Run &run : m_runs)
            std::printf(" %.4f", run.ratio);
        std::printf("\n");
        print("  best run  ", best);
        print("  median run", median);
        const bool met = median.ratio <= m_goal;
        std::printf("  goal <= %.2f by the median run: %s\n", m_goal, met ? "met" : "MISSED");
        return met;
    }

private:
    struct Run
    {
        double ratio;
        double medianTurnaround;
        double p99Turnaround;
        double processorEach;
    };

    static void print(const char *which, const Run &run)
    {
        std::printf("%s ratio %.4f", which, run.ratio);
        if (run.medianTurnaround >= 0)
            std::printf(", turnaround median %.3f ms, p99 %.3f ms", run.medianTurnaround * 1e3,
                        run.p99Turnaround * 1e3);
        if (run.processorEach >= 0)
            std::printf(", processor %.3f ms an exchange", run.processorEach * 1e3);
        std::printf("\n");
    }

    const char *m_what;
    double m_goal;
    std::vector<Run> m_runs;
};

// The machine's load when the figures were taken: they are only as good as the quiet.
inline void printLoad()
{
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, file))
            std::printf("load average: %s", text);
        std::fclose(file);
    }
}

} // namespace BenchExchanges
