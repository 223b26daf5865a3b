#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The module simulator as a real process, for tests that talk to a module through a
// device path. Each link gets its own log in a temporary folder, which readLog() parses.
//
//   ModsimProcess modsim;
//   ASSERT_TRUE(modsim.start({{ports.devicePath("COM2"), {"--silent"}},
//                             {ports.devicePath("COM3"), {"--paced"}}}));
//   ... run the tool ...
//   EXPECT_EQ(modsim.receivedFrames(1).first(), QByteArray("*?"));
class ModsimProcess
{
public:
    struct Link
    {
        QString path;
        // modsim options for this link alone, e.g. {"--go-from-check", "3"}; not
        // --log, which ModsimProcess sets itself (see logPath()).
        QStringList options;
    };

    struct LogEntry
    {
        enum Direction { Rx, Tx, Line, Frame, Open, Close, Hangup, Warning };
        double time = 0; // seconds on the monotonic clock (QElapsedTimer's on Linux)
        Direction dir = Rx;
        uchar byte = 0;   // Rx, Tx
        QString settings; // Line: "9600,n,8,2"; Warning: the text
        QByteArray frame; // Frame: all its bytes
    };

    ModsimProcess() = default;
    ModsimProcess(const ModsimProcess &) = delete;
    ModsimProcess &operator=(const ModsimProcess &) = delete;
    ~ModsimProcess();

    // Starts modsim and waits until it reports every link ready. On failure adds a test
    // failure that quotes modsim's own message, and returns false.
    bool start(const QList<Link> &links, int timeoutMs = 5000);
    bool start(const QString &path, const QStringList &options = {})
    {
        return start(QList<Link>{{path, options}});
    }

    // SIGTERM, then waits for modsim to remove its links and exit; anything but a
    // clean exit is a test failure. Harmless when not running.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    QString logPath(int link = 0) const;
    // The log of one link as written so far (a line being written is left out).
    QList<LogEntry> readLog(int link = 0) const;
    // The frames the module recognised, in the order received.
    QList<QByteArray> receivedFrames(int link = 0) const;
    // All bytes in one direction (LogEntry::Rx or LogEntry::Tx), in order.
    QByteArray bytes(LogEntry::Direction direction, int link = 0) const;

    // What modsim wrote on stderr so far.
    QString errorOutput() const;

private:
    QProcess m_process;
    QTemporaryDir m_folder;
    int m_links = 0;
};
