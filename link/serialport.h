#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace Link {

class Cancellation;

// The facade over the one serial port each tool owns. It keeps the member names the
// tools have always used for their port (CommPort, Settings, PortOpen, Output, Input,
// InputLen, InBufferCount, InputMode) and the promises the callers rely on:
//  - opening fails, with an error the caller sees, when the numbered port does not exist,
//    is held by another program or cannot be opened;
//  - Output hands every byte to the device driver, in order, before it returns: it never
//    drops a byte and never leaves bytes queued behind the caller's own waits;
//  - Input returns the pending bytes (at most InputLen of them, all when it is 0);
//  - a device that vanishes while open (a cable pulled) closes the port at once and is
//    reported once through connectionLost(); the program keeps running;
//  - the port belongs to one run: once that run is cancelled it sends nothing more, its
//    drain returns at once, and closing it throws away what the driver still held for
//    the line (a real driver keeps sending its queue after the program has gone).
class SerialPort : public QObject
{
    Q_OBJECT

public:
    enum InputModes { comInputModeText = 0, comInputModeBinary = 1 };

    explicit SerialPort(const Cancellation &run, QObject *parent = nullptr);
    ~SerialPort() override;

    // The run this port belongs to; the module's answers are awaited within it.
    const Cancellation &run() const { return m_run; }

    int CommPort() const { return m_commPort; }
    // Only while the port is closed; returns false (and changes nothing) otherwise.
    bool setCommPort(int number);

    QString Settings() const;
    // "baud,parity,data bits,stop bits", e.g. "9600,n,8,2". False for a malformed text.
    bool setSettings(const QString &settings);

    bool PortOpen() const;
    // Opens (true) or closes (false). Opening returns false with errorString() set when
    // the port is missing, in use or cannot be opened.
    bool setPortOpen(bool open);

    // Writes the bytes (a text goes out one byte per character, codes 0 to 255).
    // Returns false when the port is closed, the run is cancelled or the device failed
    // during the write.
    bool Output(const QByteArray &bytes);
    bool Output(char byte) { return Output(QByteArray(1, byte)); }

    // Takes the pending bytes, at most InputLen() of them (all when 0). In text mode the
    // caller reads them as characters (Latin-1), in binary mode as bytes: the bytes are
    // the same, the mode only tells the caller which form it asked for.
    QByteArray Input();

    int InputLen() const { return m_inputLen; }
    void setInputLen(int limit) { m_inputLen = qMax(0, limit); }

    int InBufferCount() const;

    InputModes InputMode() const { return m_inputMode; }
    void setInputMode(InputModes mode) { m_inputMode = mode; }

    // Why the last open failed, or why the connection was lost.
    QString errorString() const { return m_error; }
    // The device the last open used (or tried), for messages.
    QString deviceName() const { return m_device; }
    // True once the open device vanished; cleared by the next successful open.
    bool connectionWasLost() const { return m_lost; }

    // Waits, processing events, until every byte written has left the line: the driver's
    // queue is empty and the line clock (11 bits a character at 9600,n,8,2) has passed.
    // A pseudo-terminal takes bytes at once and always says "empty", so the line clock
    // is what keeps a drain honest there. Returns false if the port closed meanwhile or
    // the run was cancelled.
    bool drain();

    // Seconds one character takes on the line with the current settings.
    double characterSeconds() const;

    // Seconds until what was written has left the line, by the line clock (0 when free).
    double queuedSeconds() const;
    // Sleeps, without handling events, until no more than the given seconds of writing
    // are still to go out, so that a caller who hands a long stream over at the line's
    // pace leaves only that much behind when its run ends. False when the port closed
    // or the run was cancelled.
    bool waitForLine(double queuedAtMostSeconds);

signals:
    // The device went away while open (read or write error, hang-up). Emitted once.
    void connectionLost(const QString &reason);

private:
    void onError(QSerialPort::SerialPortError error);
    void loseConnection(const QString &reason);
    bool flushToDriver();
    void pullFromDriver();
    qint64 driverQueueBytes() const;
    void requestLowLatency();

    const Cancellation &m_run;
    QSerialPort *m_port;
    int m_commPort = 1;
    qint32 m_baud = 9600;
    QSerialPort::Parity m_parity = QSerialPort::NoParity;
    QSerialPort::DataBits m_dataBits = QSerialPort::Data8;
    QSerialPort::StopBits m_stopBits = QSerialPort::OneStop;
    int m_inputLen = 0;
    InputModes m_inputMode = comInputModeText;
    QString m_error;
    QString m_device;
    bool m_lost = false;

    QElapsedTimer m_clock;
    qint64 m_lineFreeAtNs = 0;
};

} // namespace Link
