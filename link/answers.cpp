#include "answers.h"

#include "frames.h"
#include "serialport.h"
#include "wait.h"

QString registerValueText(const QByteArray &threeBytes)
{
    QString text;
    for (int i = 0; i < 3 && i < threeBytes.size(); ++i)
        text += QStringLiteral("%1").arg(quint8(threeBytes.at(i)), 2, 16, QLatin1Char('0'));
    return text.toUpper();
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
    if (!waitUntil(windowSeconds, port.run(), [&port] { return port.InBufferCount() >= 3; }))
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
    QByteArray answer;
    // One character at a time, so that whatever follows the "go" stays pending.
    return waitUntil(windowSeconds, port.run(), [&port, &answer] {
        port.setInputLen(1);
        while (!answer.contains(BootLoaderReady) && port.InBufferCount() > 0)
            answer += port.Input();
        port.setInputLen(0);
        return answer.contains(BootLoaderReady);
    });
}
