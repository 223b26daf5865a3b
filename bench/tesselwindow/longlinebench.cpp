// How the register utility's real window shows files that are not tidy scripts, on Qt's
// offscreen platform: one long line (a script whose lines end in something the reader
// does not take, a binary file chosen by mistake), a file with CR-only line ends, and
// random bytes, up to the largest file the reader accepts. Each is opened with
// File > Open and counted as shown once the window has handled its events.
//
// Limits: every file shown within 2 s of processor time; the window stays responsive afterwards, a
// key typed at the end of the command box handled within 0.1 s. The floor is the time to copy the
// file's characters once; the figures are printed against it.
#include "bench/tesselwindow/fileanswer.h"
#include "tessel/gui/mainwindow.h"
#include "windowhelpers/crlftextbox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace TesselWindow;
using namespace WindowHelpers;

namespace {

constexpr double ShowLimitSeconds = 2.0;
constexpr double KeyLimitSeconds = 0.1;
// The reader refuses anything larger (16 MiB).
constexpr qsizetype LargestAccepted = qsizetype(16) << 20;

QByteArray oneLongLine(qsizetype size)
{
    return "*" + QByteArray(size - 1, 'x');
}

QByteArray crOnlyScript(qsizetype size)
{
    QByteArray text;
    text.reserve(size + 32);
    while (text.size() < size)
        text += "B40001FF00A5C3\r*V 01FF, 00A5C3\r";
    return text.left(size);
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    quint32 seed = 2026;
    for (char &byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = char(seed >> 24);
    }
    return bytes;
}

double copyFloor(const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    QString copy;
    for (int round = 0; round < 5; ++round) {
        copy = QString();
        copy.reserve(text.size());
        copy.append(text);
    }
    return clock.nsecsElapsed() / 5e9;
}

struct Figures
{
    double showSeconds = 0;
    double showCpuSeconds = 0;
    double keySeconds = 0;
    double floorSeconds = 0;
    qsizetype characters = 0;
};

Figures measure(MainWindow &window, FileAnswer &answers, const QString &path,
                const QByteArray &bytes)
{
    Figures figures;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return figures;
    file.close();
    answers.fileName = path;

    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    window.findChild<QAction *>(QStringLiteral("mnuFileOpen"))->trigger();
    QApplication::processEvents(); // the command box shows the file
    figures.showSeconds = clock.nsecsElapsed() / 1e9;
    figures.showCpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    // The operator types at the end of the box; the window must answer at once.
    auto *box = window.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    clock.restart();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(box, &release);
    box->viewport()->repaint();
    QApplication::processEvents();
    figures.keySeconds = clock.nsecsElapsed() / 1e9;

    const QString text = window.findChild<CrLfTextBox *>(QStringLiteral("Text1"))->text();
    figures.characters = text.size();
    figures.floorSeconds = copyFloor(text);
    return figures;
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

    const struct
    {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"one line of 1.6 MB", oneLongLine(1600 * 1000)},
        {"one line of 16 MiB", oneLongLine(LargestAccepted)},
        {"CR-only line ends, 16 MiB", crOnlyScript(LargestAccepted)},
        {"random bytes, 16 MiB", randomBytes(LargestAccepted)},
    };
    bool ok = true;
    int index = 0;
    for (const auto &file : files) {
        const Figures figures =
            measure(window, answers, folder.filePath(QStringLiteral("file%1.cfg").arg(index++)),
                    file.bytes);
        // The limit is held against the processor time: waiting for a core on a shared
        // machine is no part of the window's work. The time on the clock is printed too.
        const bool shownInTime =
            figures.characters > 0 && figures.showCpuSeconds < ShowLimitSeconds;
        const bool responsive = figures.keySeconds < KeyLimitSeconds;
        std::printf("%-26s shown in %.3f s of processor time (%.3f s on the clock; limit %.0f s, "
                    "%.0f%% of it; copy floor %.4f s, %.0fx), a key at the end %.1f ms (limit "
                    "%.0f ms), %lld characters%s\n",
                    file.what, figures.showCpuSeconds, figures.showSeconds, ShowLimitSeconds,
                    figures.showCpuSeconds / ShowLimitSeconds * 100, figures.floorSeconds,
                    figures.showCpuSeconds / qMax(figures.floorSeconds, 1e-9),
                    figures.keySeconds * 1e3, KeyLimitSeconds * 1e3,
                    static_cast<long long>(figures.characters),
                    shownInTime && responsive ? "" : "  OVER LIMIT");
        ok = ok && shownInTime && responsive;
    }
    if (answers.messages > 0) {
        std::printf("unexpected message boxes: %d\n", answers.messages);
        ok = false;
    }
    return ok ? 0 : 1;
}
