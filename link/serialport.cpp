#include "link/serialport.h"

#include "link/cancellation.h"
#include "link/portlock.h"
#include "link/portmap.h"
#include "link/wait.h"

#include <QLoggingCategory>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace Link {

Q_LOGGING_CATEGORY(lcSerial, "holvar.link.serial", QtWarningMsg)

namespace {
// A write that makes no progress for this long means the device is gone or stuck.
constexpr int StalledWriteMs = 10000;

#ifdef Q_OS_UNIX
// Writes every byte straight to the driver; the reason when the device failed, or empty.
// Handed to QSerialPort, the bytes would be queued, its write notifier switched on and its
// event loop woken twice more once they had gone: work for the program at the very moment
// the kernel moves the frame on and the module answers it, which on a busy machine
// delayed every exchange.
QString writeToDriver(int fd, const QByteArray &bytes)
{
    QElapsedTimer stalled;
    stalled.start();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count > 0) {
            written += count;
            stalled.restart();
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return QString::fromLocal8Bit(std::strerror(errno));
        // The driver's queue is full: wait until it takes more.
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, 50);
        if (writable.revents & (POLLERR | POLLHUP | POLLNVAL))
            return QStringLiteral("the device was closed");
        if (stalled.elapsed() > StalledWriteMs)
            return QStringLiteral("the device takes no more bytes");
    }
    return {};
}
#endif
} // namespace

SerialPort::SerialPort(const Cancellation &run, QObject *parent)
    : QObject(parent), m_run(run), m_port(new QSerialPort(this))
{
    m_clock.start();
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort()
{
    setPortOpen(false);
}

bool SerialPort::setCommPort(int number)
{
    if (PortOpen() || number < 1)
        return false;
    m_commPort = number;
    return true;
}

QString SerialPort::Settings() const
{
    QChar parity = u'n';
    switch (m_parity) {
    case QSerialPort::EvenParity:
        parity = u'e';
        break;
    case QSerialPort::OddParity:
        parity = u'o';
        break;
    case QSerialPort::MarkParity:
        parity = u'm';
        break;
    case QSerialPort::SpaceParity:
        parity = u's';
        break;
    default:
        break;
    }
    const QString stop = m_stopBits == QSerialPort::TwoStop          ? QStringLiteral("2")
                         : m_stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                     : QStringLiteral("1");
    return QStringLiteral("%1,%2,%3,%4").arg(m_baud).arg(parity).arg(int(m_dataBits)).arg(stop);
}

bool SerialPort::setSettings(const QString &settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    QSerialPort::Parity parity;
    const QString p = parts[1].trimmed().toLower();
    if (p == u"n")
        parity = QSerialPort::NoParity;
    else if (p == u"e")
        parity = QSerialPort::EvenParity;
    else if (p == u"o")
        parity = QSerialPort::OddParity;
    else if (p == u"m")
        parity = QSerialPort::MarkParity;
    else if (p == u"s")
        parity = QSerialPort::SpaceParity;
    else
        return false;
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return false;
    QSerialPort::StopBits stop;
    const QString s = parts[3].trimmed();
    if (s == u"1")
        stop = QSerialPort::OneStop;
    else if (s == u"1.5")
        stop = QSerialPort::OneAndHalfStop;
    else if (s == u"2")
        stop = QSerialPort::TwoStop;
    else
        return false;
    m_baud = baud;
    m_parity = parity;
    m_dataBits = QSerialPort::DataBits(data);
    m_stopBits = stop;
    return true;
}

bool SerialPort::PortOpen() const
{
    return m_port->isOpen() && !m_lost;
}

bool SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (m_port->isOpen()) {
            if (m_run.isCancelled())
                m_port->clear(QSerialPort::Output);
            m_port->close();
        }
        return true;
    }
    if (PortOpen())
        return true;
    if (m_port->isOpen())
        m_port->close(); // a lost device still being torn down

    m_error.clear();
    m_device = PortMap::deviceFor(m_commPort);
    if (m_device.isEmpty()) {
        m_error = QStringLiteral("COM%1 does not exist").arg(m_commPort);
        return false;
    }
    m_port->setPortName(m_device);
    m_port->setBaudRate(m_baud);
    m_port->setParity(m_parity);
    m_port->setDataBits(m_dataBits);
    m_port->setStopBits(m_stopBits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // A device another program holds is a port in use, not a missing permission.
        const QString holder =
            m_port->error() == QSerialPort::PermissionError ? portLockHolder(m_device) : QString();
        m_error =
            QStringLiteral("COM%1 (%2) cannot be opened: %3")
                .arg(m_commPort)
                .arg(m_device,
                     holder.isEmpty()
                         ? m_port->errorString()
                         : QStringLiteral("it is in use by another program (%1)").arg(holder));
        m_port->clearError();
        return false;
    }
    m_lost = false;
    m_lineFreeAtNs = m_clock.nsecsElapsed();
    requestLowLatency();
    qCDebug(lcSerial) << "opened" << m_device << Settings();
    return true;
}

void SerialPort::requestLowLatency()
{
#ifdef Q_OS_LINUX
    // USB serial adapters otherwise hold received bytes for up to 16 ms. Devices that
    // do not know the request (pseudo-terminals) are left as they are.
    serial_struct serial{};
    const int fd = int(m_port->handle());
    if (fd >= 0 && ::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }
#endif
}

double SerialPort::characterSeconds() const
{
    const int parityBits = m_parity == QSerialPort::NoParity ? 0 : 1;
    const double stopBits = m_stopBits == QSerialPort::TwoStop          ? 2.0
                            : m_stopBits == QSerialPort::OneAndHalfStop ? 1.5
                                                                        : 1.0;
    return (1 + int(m_dataBits) + parityBits + stopBits) / double(m_baud);
}

double SerialPort::queuedSeconds() const
{
    return qMax<qint64>(0, m_lineFreeAtNs - m_clock.nsecsElapsed()) / 1e9;
}

bool SerialPort::waitForLine(double queuedAtMostSeconds)
{
    for (;;) {
        if (!PortOpen() || m_run.isCancelled())
            return false;
        const double over = queuedSeconds() - queuedAtMostSeconds;
        if (over <= 0)
            return true;
        // Short sleeps, so that a cancel is seen within CancelCheckMs as in every wait.
        QThread::usleep(quint64(qMin(over, CancelCheckMs / 1000.0) * 1e6));
    }
}

bool SerialPort::Output(const QByteArray &bytes)
{
    if (!PortOpen() || m_run.isCancelled())
        return false;
    if (bytes.isEmpty())
        return true;
    // The line is busy from when it was last free (or now) for 11 bits a character.
    const qint64 now = m_clock.nsecsElapsed();
    m_lineFreeAtNs = qMax(m_lineFreeAtNs, now) + qint64(bytes.size() * characterSeconds() * 1e9);
#ifdef Q_OS_UNIX
    if (m_port->bytesToWrite() == 0) {
        const QString failure = writeToDriver(int(m_port->handle()), bytes);
        if (failure.isEmpty())
            return true;
        loseConnection(failure);
        return false;
    }
#endif
    if (m_port->write(bytes) != bytes.size()) {
        loseConnection(m_port->errorString());
        return false;
    }
    return flushToDriver();
}

bool SerialPort::flushToDriver()
{
    // QSerialPort writes only when its event loop turns; hand the bytes over now, so
    // that the waits that follow a frame start with the frame on its way.
    QElapsedTimer stalled;
    stalled.start();
    qint64 left = m_port->bytesToWrite();
    while (left > 0) {
        if (!m_port->waitForBytesWritten(50) && !PortOpen())
            return false;
        if (m_lost)
            return false;
        const qint64 now = m_port->bytesToWrite();
        if (now < left) {
            left = now;
            stalled.restart();
        } else if (stalled.elapsed() > StalledWriteMs) {
            loseConnection(QStringLiteral("the device takes no more bytes"));
            return false;
        }
    }
    return true;
}

QByteArray SerialPort::Input()
{
    if (!PortOpen())
        return {};
    if (m_inputLen > 0) {
        if (m_port->bytesAvailable() < m_inputLen)
            pullFromDriver();
        return m_port->read(m_inputLen);
    }
    // A read of everything also takes in what the driver holds already, so that a
    // discard read drops all that arrived before it, not just what the event loop saw.
    QByteArray bytes = m_port->readAll();
    pullFromDriver();
    bytes += m_port->readAll();
    return bytes;
}

void SerialPort::pullFromDriver()
{
    if (!PortOpen())
        return;
#ifdef Q_OS_LINUX
    // Nearly always the driver holds nothing more: asking it costs one call, where a
    // wait for bytes would poll, raise a timeout error and clear it again, between an
    // answer and the next frame.
    int held = 0;
    if (::ioctl(int(m_port->handle()), FIONREAD, &held) == 0 && held == 0)
        return;
#endif
    if (!m_port->waitForReadyRead(0) && m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
}

int SerialPort::InBufferCount() const
{
    return PortOpen() ? int(qMin<qint64>(m_port->bytesAvailable(), INT_MAX)) : 0;
}

qint64 SerialPort::driverQueueBytes() const
{
#ifdef Q_OS_LINUX
    int queued = 0;
    const int fd = int(m_port->handle());
    if (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &queued) == 0)
        return queued;
#endif
    return 0;
}

bool SerialPort::drain()
{
    if (!PortOpen())
        return false;
    if (!flushToDriver())
        return false;
    // Neither the line clock passing nor the driver's queue emptying is an event that
    // would wake a wait: sleep until the line clock has passed, then look at the queue
    // every millisecond, allowing the driver a generous margin before giving up.
    const double lineSeconds = (m_lineFreeAtNs - m_clock.nsecsElapsed()) / 1e9;
    if (lineSeconds > 0)
        WaitSeconds(lineSeconds, m_run);
    QElapsedTimer margin;
    margin.start();
    while (PortOpen() && driverQueueBytes() > 0 && margin.elapsed() < 5000 && !m_run.isCancelled())
        WaitSeconds(0.001, m_run);
    return PortOpen() && !m_run.isCancelled();
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        loseConnection(m_port->errorString());
        break;
    default:
        break;
    }
}

void SerialPort::loseConnection(const QString &reason)
{
    if (m_lost || !m_port->isOpen())
        return;
    m_lost = true;
    m_error = QStringLiteral("COM%1 (%2) was lost: %3").arg(m_commPort).arg(m_device, reason);
    qCDebug(lcSerial) << m_error;
    // After a hang-up the port raises read errors in a storm; close it at the first one.
    // The close is queued because this runs inside the port's own notification.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_lost && m_port->isOpen())
                m_port->close();
        },
        Qt::QueuedConnection);
    emit connectionLost(m_error);
}

} // namespace Link
