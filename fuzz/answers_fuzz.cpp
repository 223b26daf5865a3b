// The module's answer readers fed arbitrary bytes through a pseudo-terminal and the tools'
// serial port, with short answer windows. The first byte picks the reader, the rest is what
// the module sent, all of it pending when the reader starts:
//   a register read takes the first three bytes as six hex digits and throws the rest away;
//   a word read takes the first three as a number, most significant first, and leaves the rest;
//   the ready check says yes only when "go" was sent, leaves exactly what follows the first
//   "go", and says no to a "go" only once its window has run out.
// Fewer than three bytes give no register value and no word, and stay pending.
#include "link/answers.h"
#include "link/cancellation.h"
#include "link/serialport.h"
#include "link/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Link;

namespace {

constexpr double Window = 0.02;
// Well inside a pseudo-terminal's buffer, so one write always takes all of it.
constexpr qsizetype LargestAnswer = 1024;

struct Line
{
    int master = -1;
    Cancellation run;
    SerialPort *port = nullptr;
    QTemporaryDir *configHome = nullptr;
};

// One pseudo-terminal for the whole run: COM1 in a port map of the fuzzer's own points at
// its far side, which the fuzzer writes as the module would.
Line &line()
{
    static Line *l = [] {
        auto *made = new Line;
        static int argc = 1;
        static char name[] = "fuzz_answers";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        made->master = posix_openpt(O_RDWR | O_NOCTTY);
        if (made->master < 0 || grantpt(made->master) != 0 || unlockpt(made->master) != 0)
            std::abort();
        made->configHome = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", made->configHome->path().toLocal8Bit());
        {
            QSettings map(QSettings::UserScope, QStringLiteral("Holvar"), QStringLiteral("ports"));
            map.setValue(QStringLiteral("Ports/COM1"),
                         QString::fromLocal8Bit(ptsname(made->master)));
        }
        made->port = new SerialPort(made->run);
        if (!made->port->setSettings(QStringLiteral("9600,n,8,2")) ||
            !made->port->setPortOpen(true))
            std::abort();
        return made;
    }();
    return *l;
}

QByteArray pending(SerialPort &port)
{
    port.setInputLen(0);
    return port.Input();
}

qint32 wordOf(const QByteArray &bytes)
{
    return (qint32(quint8(bytes[0])) << 16) | (qint32(quint8(bytes[1])) << 8) | quint8(bytes[2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || qsizetype(size) > LargestAnswer + 1)
        return -1; // not added to the corpus
    Line &l = line();
    SerialPort &port = *l.port;
    const int reader = data[0] % 3;
    const QByteArray sent(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    if (!sent.isEmpty() && ::write(l.master, sent.constData(), size_t(sent.size())) != sent.size())
        std::abort();
    if (!waitUntil(2, l.run, [&] { return port.InBufferCount() >= sent.size(); }))
        std::abort(); // what was sent must arrive
    port.setInputMode(SerialPort::comInputModeBinary);

    if (reader == 0) {
        const QString value = readRegisterAnswer(port, Window);
        const QByteArray left = pending(port);
        if (sent.size() >= 3 ? value != registerValueText(sent.left(3)) || !left.isEmpty()
                             : !value.isEmpty() || left != sent)
            std::abort();
    } else if (reader == 1) {
        const qint32 word = readWordAnswer(port, Window);
        const QByteArray left = pending(port);
        if (sent.size() >= 3 ? word != wordOf(sent) || left != sent.mid(3)
                             : word != -1 || left != sent)
            std::abort();
    } else {
        QElapsedTimer clock;
        clock.start();
        const bool ready = readReadyAnswer(port, Window);
        const qint64 tookMs = clock.elapsed();
        const QByteArray left = pending(port);
        const qsizetype go = sent.indexOf("go");
        if (ready && (go < 0 || left != sent.mid(go + 2)))
            std::abort();
        if (!ready && go >= 0 && tookMs < qint64(Window * 1000))
            std::abort();
    }
    // Nothing is left over for the next input.
    if (port.InBufferCount() != 0)
        std::abort();
    return 0;
}
