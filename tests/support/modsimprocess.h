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
//
// modsim is strict: what a module would refuse (a byte outside a frame, a frame with
// wrong fixed bytes, a byte during a reset, a character sent with the wrong line
// settings) is an "error" line in its log. When the simulator stops, such a line fails
// the test, unless the test said it expects them (expectErrors) and checks them itself.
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
        enum Direction { Rx, Tx, Line, Frame, Open, Close, Hangup, Warning, Error };
        double time = 0; // seconds on the monotonic clock (QElapsedTimer's on Linux)
        Direction dir = Rx;
        uchar byte = 0;   // Rx, Tx
        QString settings; // Line: "9600,n,8,2"; Warning, Error: the text
        QByteArray frame; // Frame: all its bytes
    };

    // One line of a log; false for a line that is none of modsim's.
    static bool parseLogLine(const QByteArray &line, LogEntry &entry);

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
    // clean exit, or an error line in a log the test does not expect, is a test
    // failure. Harmless when not running.
    void stop();

    // The test provokes errors on purpose (bytes a module refuses) and checks them
    // with errors(); they no longer fail it by themselves.
    void expectErrors(bool expected = true) { m_errorsExpected = expected; }
    // The texts of the error lines in one link's log.
    QStringList errors(int link = 0) const;
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    QString logPath(int link = 0) const;
    // The log of one link as written so far (a line being written is left out).
    QList<LogEntry> readLog(int link = 0) const;
    // The frames the module recognised, in the order received.
    QList<QByteArray> receivedFrames(int link = 0) const;
    // Waits until the log shows the device no longer held (as many closes as opens):
    // modsim notices a close a moment after the tool made it. False after timeoutMs.
    bool waitUntilReleased(int link = 0, int timeoutMs = 2000) const;
    // All bytes in one direction (LogEntry::Rx or LogEntry::Tx), in order.
    QByteArray bytes(LogEntry::Direction direction, int link = 0) const;

    // What modsim wrote on stderr so far.
    QString errorOutput() const;

private:
    void failOnUnexpectedErrors() const;

    QProcess m_process;
    QTemporaryDir m_folder;
    int m_links = 0;
    QStringList m_paths;
    bool m_errorsExpected = false;
};
