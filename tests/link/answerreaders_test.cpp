// The answer readers against a pseudo-terminal whose far side the test writes: what
// each takes as the module's answer, and what it leaves pending for the next read.

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "tests/support/portmapfixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Link;

namespace {

// Bytes the module sends, this many milliseconds after the reader started.
struct Arrival
{
    // Zero means the bytes are written before `send` returns. Any other value is a `QTimer` delay
    // counted from the call to `send`, so those bytes land while the reader is waiting.
    int afterMs;
    QByteArray bytes;
};

// Cases within one test share this fixture and its port, so `pending` must empty the buffer after
// each case before the next case's bytes go out.
class AnswerReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // `O_NOCTTY` keeps the pseudo-terminal from becoming the test process's controlling
        // terminal. `grantpt` and `unlockpt` must both succeed before the slave side can be
        // opened.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        // The slave side becomes COM1, which a fresh `SerialPort` uses by default, so `SetUp`
        // never calls `setCommPort`.
        m_ports.map(1, QString::fromLocal8Bit(ptsname(m_master)));
        ASSERT_TRUE(m_port.setSettings("9600,n,8,2"));
        ASSERT_TRUE(m_port.setPortOpen(true)) << m_port.errorString().toStdString();
    }
    void TearDown() override
    {
        m_port.setPortOpen(false);
        // `m_master` stays -1 when `posix_openpt` failed, and then there is nothing to close.
        if (m_master >= 0)
            ::close(m_master);
    }

    // The first arrival is there when the reader starts; the others come during its wait.
    void send(const QList<Arrival> &arrivals)
    {
        for (const Arrival &arrival : arrivals) {
            if (arrival.afterMs == 0)
                write(arrival.bytes);
            else
                QTimer::singleShot(arrival.afterMs,
                                   [this, bytes = arrival.bytes] { write(bytes); });
        }
        // Waits up to a second until the first arrival's bytes sit in the port's input buffer, so
        // the reader starts with them already there. When the first arrival is delayed, the
        // condition holds at once and nothing is waited. `arrivals` must not be empty, since
        // `first()` is read.
        waitUntil(1, m_run, [this, &arrivals] {
            return arrivals.first().afterMs > 0 ||
                   m_port.InBufferCount() >= arrivals.first().bytes.size();
        });
    }
    // What the reader left for the next read, once everything sent has come.
    QByteArray pending(int lastArrivalMs)
    {
        // Waits for the last arrival's time plus a 0.1 s margin. Callers pass the last arrival
        // less 1000 ms: for 1300 that is 300, so 0.4 s is waited; for 0 or 300 `qMax` floors the
        // value to zero, leaving only the margin.
        WaitSeconds(qMax(0, lastArrivalMs) / 1000.0 + 0.1, m_run);
        // An input length of zero makes `Input` return everything buffered, which is what the
        // expected leftovers such as "\x01\x02" compare against.
        m_port.setInputLen(0);
        return m_port.Input();
    }

    SerialPort &port() { return m_port; }

private:
    void write(const QByteArray &bytes)
    {
        // A short write fails the test. This also holds when the call comes from a timer lambda,
        // where the `ASSERT` returns only from this helper.
        ASSERT_EQ(::write(m_master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    // Members are built in declaration order: the port map and `m_run` exist before `m_port`,
    // which is constructed from `m_run`.
    PortMapFixture m_ports;
    const Cancellation m_run;
    SerialPort m_port{m_run};
    int m_master = -1;
};

int lastArrival(const QList<Arrival> &arrivals)
{
    return arrivals.isEmpty() ? 0 : arrivals.last().afterMs;
}

} // namespace

// Only lower-case "go" counts, even when split across reads. Bytes behind it stay pending, and a
// "go" arriving after the reader returns is left whole for the next read.
TEST_F(AnswerReaders, ReadyAnswer)
{
    struct Case
    {
        const char *what;
        QList<Arrival> arrivals;
        bool ready;
        QByteArray leftPending;
    } cases[] = {
        {"go after other text", {{0, "HLV K220 go"}}, true, ""},
        {"only upper case", {{0, "GO"}}, false, ""},
        {"g and o in separate reads", {{0, "g"}, {300, "o"}}, true, ""},
        {"bytes after go stay pending", {{0, "xgo\x01\x02"}}, true, "\x01\x02"},
        {"go after the window", {{1300, "go"}}, false, "go"},
    };
    for (const Case &c : cases) {
        send(c.arrivals);
        EXPECT_EQ(readReadyAnswer(port()), c.ready) << c.what;
        EXPECT_EQ(pending(lastArrival(c.arrivals) - 1000), c.leftPending) << c.what;
    }
}

TEST_F(AnswerReaders, WordReadBack)
{
    struct Case
    {
        const char *what;
        QList<Arrival> arrivals;
        // -1 when fewer than three bytes arrive. The bytes that did come are then left pending.
        // Example: 00 01 02 read most significant first is 0x000102 = 258.
        qint32 word;
        QByteArray leftPending;
    } cases[] = {
        {"three bytes, most significant first", {{0, QByteArray("\x00\x01\x02", 3)}}, 258, ""},
        {"all ones", {{0, "\xFF\xFF\xFF"}}, 16777215, ""},
        {"bytes in separate reads", {{0, QByteArray(1, '\0')}, {200, "\x01\x02"}}, 258, ""},
        {"a fourth byte stays pending", {{0, QByteArray("\x00\x01\x02\x03", 4)}}, 258, "\x03"},
        {"two bytes only", {{0, "\x12\x34"}}, -1, "\x12\x34"},
    };
    for (const Case &c : cases) {
        send(c.arrivals);
        EXPECT_EQ(readWordAnswer(port()), c.word) << c.what;
        EXPECT_EQ(pending(lastArrival(c.arrivals) - 1000), c.leftPending) << c.what;
    }
}

// Three bytes become six hex digits. Extra bytes after the third are consumed, not left pending.
// With only two bytes there is no value, and both stay pending.
TEST_F(AnswerReaders, RegisterAnswer)
{
    struct Case
    {
        const char *what;
        QList<Arrival> arrivals;
        QString value;
        QByteArray leftPending;
    } cases[] = {
        {"three bytes as six digits", {{0, QByteArray("\x00\x00\x07", 3)}}, "000007", ""},
        {"five bytes: the rest is thrown away", {{0, "\x01\xAB\x0C\xEE\xEE"}}, "01AB0C", ""},
        {"two bytes: no value, they stay for the discard read", {{0, "\x01\xAB"}}, "", "\x01\xAB"},
    };
    for (const Case &c : cases) {
        send(c.arrivals);
        // Every arrival here is at time zero, so `pending(0)` waits only the 0.1 s margin.
        EXPECT_EQ(readRegisterAnswer(port(), 0.6), c.value) << c.what;
        EXPECT_EQ(pending(0), c.leftPending) << c.what;
    }
}
