// The log as the server loop writes it: gathered in a pass, written by the log's own
// thread.

#include "modsim/linelog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
} // namespace

TEST(LineLog, LinesReachTheFileInOrderReceivedOnesBeforeTheAnswerAndAllByTheEnd)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("link.log");
    QByteArray expected;
    {
        Modsim::LineLog log;
        std::string error;
        ASSERT_TRUE(log.open(path.toStdString(), error)) << error;

        // A pass's lines are in the file soon after the pass, while the log is open.
        log.byte(1.5, "rx", 0x2A);
        log.event(1.75, "frame", "2A3F");
        log.flush();
        expected = "1.500000 rx 2A\n1.750000 frame 2A3F\n";
        for (int waited = 0; contents(path) != expected && waited < 2000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(contents(path), expected);

        // What the module received is in the file before it answers, at once; the sent
        // bytes' lines do not hold the server up.
        log.byte(1.8, "tx", 0x48);
        log.flush();
        log.byte(1.9, "rx", 0x2A);
        log.event(1.95, "frame", "2A3F");
        log.syncBeforeSending();
        expected += "1.800000 tx 48\n1.900000 rx 2A\n1.950000 frame 2A3F\n";
        EXPECT_EQ(contents(path), expected);

        // Many passes in a burst, a long detail, and a last pass never flushed: all of
        // them, in order, once the log is gone.
        const std::string longDetail(2000, 'x');
        for (int pass = 0; pass < 2000; ++pass) {
            log.byte(2 + pass, "tx", std::uint8_t(pass));
            expected += QByteArray::number(2 + pass) + ".000000 tx " +
                        QByteArray::number(pass % 256, 16).toUpper().rightJustified(2, '0') + "\n";
            if (pass % 500 == 0) {
                log.event(2 + pass, "error", longDetail);
                expected += QByteArray::number(2 + pass) + ".000000 error " +
                            QByteArray::fromStdString(longDetail) + "\n";
            }
            if (pass < 1999)
                log.flush();
        }
        log.event(9999, "close");
        expected += "9999.000000 close\n";
    }
    EXPECT_EQ(contents(path), expected);
}
