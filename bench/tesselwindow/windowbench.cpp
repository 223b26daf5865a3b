// How the register utility's real window copes with a long script, on Qt's offscreen
// platform: a script of comments, C and S lines, blank-led and unrecognised lines is
// opened from a configuration file (File > Open) and run with EXECUTE. None of these
// lines waits for the module, so what is measured is the window and the logic alone.
//
// Limits: the 100,000-line run under 2 s and at most 12 times the 10,000-line run (the
// result box must not copy its whole text for every line); peak memory under 100 MB.
// The physical floor for a run is the time to copy the script's and the log's characters
// once; the figures are printed against it.
#include "bench/tesselwindow/fileanswer.h"
#include "tessel/gui/mainwindow.h"
#include "windowhelpers/crlftextbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace TesselWindow;
using namespace WindowHelpers;

namespace {

// The script as a configuration file: every fifth line of each kind. Comment lines are
// stored behind one more star, which the reader takes off again.
QByteArray configFile(int lines)
{
    QByteArray text;
    text.reserve(lines * 20);
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0:
            text += "** comment line " + QByteArray::number(i) + "\r\n";
            break;
        case 1:
            text += (i % 2 ? "C B4\r\n" : "C B6\r\n");
            break;
        case 2:
            text += (i % 2 ? "S 00\r\n" : "S 02\r\n");
            break;
        case 3:
            text += " W 01FF, 000000\r\n";
            break;
        default:
            text += "X " + QByteArray::number(i) + "\r\n";
            break;
        }
    }
    return text;
}

// Peak resident memory of this process in kilobytes (VmHWM).
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Run
{
    int lines = 0;
    double loadSeconds = 0;
    double runSeconds = 0;
    double cpuSeconds = 0;
    qsizetype scriptChars = 0;
    qsizetype logChars = 0;
    double floorSeconds = 0;
};

// Copying the script and the log once, character by character: the floor for a run.
double copyFloor(const QString &script, const QString &log)
{
    QElapsedTimer clock;
    clock.start();
    QString copy;
    for (int round = 0; round < 5; ++round) {
        copy = QString();
        copy.reserve(script.size() + log.size());
        copy.append(script).append(log);
    }
    return clock.nsecsElapsed() / 5e9;
}

Run measure(MainWindow &window, FileAnswer &answers, const QString &folder, int lines)
{
    Run run;
    run.lines = lines;
    answers.fileName = folder + QStringLiteral("/bench%1.cfg").arg(lines);
    QFile file(answers.fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(configFile(lines)) < 0)
        return run;
    file.close();

    QElapsedTimer clock;
    clock.start();
    window.findChild<QAction *>(QStringLiteral("mnuFileOpen"))->trigger();
    QApplication::processEvents(); // the command box shows the script
    run.loadSeconds = clock.nsecsElapsed() / 1e9;

    // The best of five runs: the machine is shared, and other work only ever adds time.
    // The processor time of the process is taken too; it is what the ratio compares,
    // since waiting for a core is no part of the window's work.
    run.runSeconds = run.cpuSeconds = 1e9;
    for (int round = 0; round < 5; ++round) {
        const std::clock_t cpuStart = std::clock();
        clock.restart();
        window.findChild<QAbstractButton *>(QStringLiteral("Command2"))->click();
        QApplication::processEvents(); // the result box shows the log
        run.runSeconds = qMin(run.runSeconds, clock.nsecsElapsed() / 1e9);
        run.cpuSeconds = qMin(run.cpuSeconds, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }

    const QString script = window.findChild<CrLfTextBox *>(QStringLiteral("Text1"))->text();
    const QString log = window.findChild<CrLfTextBox *>(QStringLiteral("Text2"))->text();
    run.scriptChars = script.size();
    run.logChars = log.size();
    run.floorSeconds = copyFloor(script, log);
    return run;
}

void print(const Run &run)
{
    std::printf("%7d lines: open %.3f s, EXECUTE best of 5 %.3f s (processor %.3f s, %.2f us a "
                "line), script %lld chars, log %lld chars, copy floor %.4f s, run/floor %.0fx\n",
                run.lines, run.loadSeconds, run.runSeconds, run.cpuSeconds,
                run.cpuSeconds / run.lines * 1e6, static_cast<long long>(run.scriptChars),
                static_cast<long long>(run.logChars), run.floorSeconds,
                run.runSeconds / qMax(run.floorSeconds, 1e-9));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    FileAnswer answers;
    MainWindow window(answers);
    window.show();
    QApplication::processEvents();
    const long baseKilobytes = peakKilobytes();

    const Run small = measure(window, answers, folder.path(), 10000);
    const Run large = measure(window, answers, folder.path(), 100000);
    const long peak = peakKilobytes();
    print(small);
    print(large);

    const double ratio = large.cpuSeconds / qMax(small.cpuSeconds, 1e-9);
    const bool fastEnough = large.runSeconds < 2.0;
    const bool linear = ratio <= 12.0;
    const bool smallEnough = peak >= 0 && peak < 100 * 1024;
    std::printf("100,000 / 10,000 lines (processor time): %.1fx (linear 10x, limit 12x)%s\n", ratio,
                linear ? "" : "  OVER LIMIT");
    std::printf("100,000-line EXECUTE: %.3f s (limit 2 s, %.0f%% of it)%s\n", large.runSeconds,
                large.runSeconds / 2.0 * 100, fastEnough ? "" : "  OVER LIMIT");
    std::printf("peak memory: %.1f MB (window alone %.1f MB; limit 100 MB, %.0f%% of it)%s\n",
                peak / 1024.0, baseKilobytes / 1024.0, peak / 1024.0,
                smallEnough ? "" : "  OVER LIMIT");
    if (answers.messages > 0)
        std::printf("unexpected message boxes: %d\n", answers.messages);
    if (large.scriptChars == 0 || large.logChars == 0)
        std::printf("the script did not load or run\n");
    const bool ok =
        fastEnough && linear && smallEnough && answers.messages == 0 && large.logChars > 0;
    return ok ? 0 : 1;
}
