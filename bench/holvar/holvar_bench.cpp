// Figures of the holvar program, run as a process against the module simulator paced at
// 9600 baud 8N2 (11 bits a character: 1.146 ms):
//  - three modules updated at once against one module's update in the same run (goal
//    <= 1.1): the updates must not wait for each other;
//  - `holvar run` of a 1,000-line W script against the line time of its frames plus the
//    specified waits: one second after opening, 0.04 s after each write (goal <= 1.05),
//    and against the tighter floor where each frame's line time hides in its wait;
//  - `holvar --version`, start to end (goal < 50 ms, the best of twenty).
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double CharacterSeconds = 11.0 / 9600;
constexpr int ScriptLines = 1000;
constexpr int WriteFrameCharacters = 9;
constexpr double WaitAfterWrite = 0.04;
constexpr double WaitAfterOpen = 1.0;
constexpr int ImageWords = 500;

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::printf("cannot write %s\n", qPrintable(path));
}

QByteArray image(int words, int seed)
{
    QByteArray text;
    for (int i = 0; i < words; ++i)
        text += QByteArray::number((i * 7919 + seed) % 0x1000000) + "\r\n";
    return text;
}

// Runs holvar in the folder and returns the seconds it took (negative when it failed).
double timedRun(const QTemporaryDir &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder.path());
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(HOLVAR_PROGRAM), arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::printf("holvar %s failed: %s\n", qPrintable(arguments.join(u' ')),
                    process.readAllStandardError().constData());
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

void report(const char *what, double measured, double floor, double goal)
{
    const double ratio = measured / floor;
    std::printf("%-44s %8.3f s  against %8.3f s  ratio %.4f  (goal <= %.2f: %s)\n", what, measured,
                floor, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

// Updates the modules behind the given COM numbers at once; the wall time.
double updateAtOnce(const QTemporaryDir &folder, PortMapFixture &ports, int modules)
{
    ModsimProcess modsim;
    QList<ModsimProcess::Link> links;
    QStringList arguments{"update", "update.enc", "--images", "."};
    for (int com = 1; com <= modules; ++com) {
        const QString device = ports.devicePath(QStringLiteral("m%1-%2").arg(modules).arg(com));
        links.append({device, {"--paced"}});
        ports.map(com, device);
        arguments << "--port" << QStringLiteral("COM%1").arg(com);
    }
    if (!modsim.start(links))
        return -1;
    return timedRun(folder, arguments);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PortMapFixture ports;
    QTemporaryDir folder;

    writeText(QDir(folder.path()).filePath("usb_zero.enc"), image(ImageWords, 0));
    writeText(QDir(folder.path()).filePath("usb_burn.enc"), image(100, 1));
    writeText(QDir(folder.path()).filePath("update.enc"), image(ImageWords, 2));
    const double one = updateAtOnce(folder, ports, 1);
    ports.clear();
    const double three = updateAtOnce(folder, ports, 3);
    ports.clear();
    if (one > 0 && three > 0)
        report("three updates at once against one", three, one, 1.1);

    QByteArray script = "C B4\r\nS 00\r\n";
    for (int line = 0; line < ScriptLines; ++line)
        script += QByteArray("W ") + QByteArray::number(line % 0x13C, 16).rightJustified(4, '0') +
                  ", " + QByteArray::number(line, 16).rightJustified(6, '0') + "\r\n";
    writeText(QDir(folder.path()).filePath("writes.txt"), script);
    {
        ModsimProcess modsim;
        const QString device = ports.devicePath("script");
        if (modsim.start(device, {"--paced"})) {
            ports.map(1, device);
            const double measured = timedRun(folder, {"run", "writes.txt", "--port", "COM1"});
            // The write frame leaves while its 0.04 s wait runs (the port does not hold the
            // program until the bytes are on the line), so the tight floor takes the longer
            // of the two a line; the sum of both is the figure the goal names.
            const double lineTime = WriteFrameCharacters * CharacterSeconds;
            const double sum = WaitAfterOpen + ScriptLines * (lineTime + WaitAfterWrite);
            const double tight = WaitAfterOpen + ScriptLines * std::max(lineTime, WaitAfterWrite);
            if (measured > 0) {
                report("holvar run, 1,000 W lines (line + waits)", measured, sum, 1.05);
                report("holvar run, 1,000 W lines (overlapped)", measured, tight, 1.05);
            }
        }
    }

    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const double measured = timedRun(folder, {"--version"});
        if (measured > 0)
            best = std::min(best, measured);
    }
    std::printf("%-44s %8.1f ms  (goal < 50 ms: %s)\n", "holvar --version, best of 20", best * 1000,
                best < 0.05 ? "met" : "MISSED");
    return 0;
}
