#include "link/answers.h"

#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"

#include <QElapsedTimer>

namespace Link {

QString registerValueText(const QByteArray &threeBytes)
{
    // Taken between an answer and the next frame: a table, not the general formatter.
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(6);
    for (int i = 0; i < 3 && i < threeBytes.size(); ++i) {
        const quint8 byte = quint8(threeBytes.at(i));
        text += QLatin1Char(Digits[byte >> 4]);
        text += QLatin1Char(Digits[byte & 0x0F]);
    }
    return text;
}

QString readRegisterAnswer(SerialPort &port, double windowSeconds)
{
    port.setInputMode(SerialPort::comInputModeBinary);
    processPendingEvents();
    if (!waitUntil(windowSeconds, port.run(), [&port] { return port.InBufferCount() >= 3; }))
        return {};
    port.setInputLen(3);
    const QByteArray value = port.Input();
    port.setInputLen(0);
    port.Input(); // whatever else came with the answer is thrown away
    return value.size() == 3 ? registerValueText(value) : QString();
}

qint32 readWordAnswer(SerialPort &port, double windowSeconds)
{
    // A port whose device went away can bring no word: no need to sit out the window.
    waitUntil(windowSeconds, port.run(),
              [&port] { return port.InBufferCount() >= 3 || !port.PortOpen(); });
    if (port.run().isCancelled() || port.InBufferCount() < 3)
        return -1;
    port.setInputLen(1);
    qint32 word = 0;
    for (int i = 0; i < 3; ++i) {
        const QByteArray byte = port.Input();
        if (byte.size() != 1) {
            port.setInputLen(0);
            return -1;
        }
        word = word * 256 + quint8(byte.at(0));
    }
    port.setInputLen(0);
    return word;
}

bool readReadyAnswer(SerialPort &port, double windowSeconds)
{
    // Only the character taken last can begin "go", so each character costs the same
    // however much chatter came before it; and the clock is looked at between characters,
    // so a flood of chatter cannot hold the check past its window.
    static_assert(sizeof(BootLoaderReady) == 3, "the ready answer is two characters");
    constexpr int CharactersBetweenEvents = 4096;
    QElapsedTimer clock;
    clock.start();
    const qint64 windowNs = qint64(windowSeconds * 1e9);
    bool afterFirst = false;
    bool ready = false;
    waitUntil(windowSeconds, port.run(), [&] {
        int taken = 0;
        // One character at a time, so that whatever follows the "go" stays pending.
        port.setInputLen(1);
        while (!ready && port.InBufferCount() > 0 && clock.nsecsElapsed() < windowNs &&
               !port.run().isCancelled()) {
            const QByteArray character = port.Input();
            if (character.size() != 1)
                break;
            ready = afterFirst && character[0] == BootLoaderReady[1];
            afterFirst = character[0] == BootLoaderReady[0];
            if (++taken % CharactersBetweenEvents == 0) {
                // The window stays live through a long chatter; the read limit is only
                // ever 1 for the reads here.
                port.setInputLen(0);
                processPendingEvents();
                port.setInputLen(1);
            }
        }
        port.setInputLen(0);
        return ready || !port.PortOpen();
    });
    return ready;
}

} // namespace Link
