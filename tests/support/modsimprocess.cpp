/*
 * Runs the module simulator as a child process and reads back the log it writes for each link in a
 * temporary folder. start() passes one --link and --log pair per link and waits for the ready line
 * on stdout. stop() ends the process and then scans every link's log for error lines. readLog()
 * re-reads and re-parses the whole file on each call, and errors(), receivedFrames(), bytes() and
 * waitUntilReleased() all build on it. The link count and paths kept by start() bound which link
 * numbers the queries accept, so they refer to the links of the last start().
 */
#include "tests/support/modsimprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

// Only the start of the output up to its first newline is compared; whatever follows the colon is
// not checked.
const QByteArray kReadyLine = "modsim ready:";

} // namespace

bool ModsimProcess::parseLogLine(const QByteArray &line, LogEntry &entry)
{
    // A line is "TIME WORD REST", split on single spaces; "1.25 rx 4f" gives time 1.25, word "rx"
    // and rest "4f".
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2)
        return false;
    bool ok = false;
    entry.time = fields[0].toDouble(&ok);
    if (!ok)
        return false;
    const QByteArray &what = fields[1];
    // The rest begins after both fields and their two spaces: for "1.25 rx 4f" that is 4 + 2 + 2 =
    // 8, leaving "4f". With only two fields the position is past the end, and the rest is empty.
    const QByteArray rest = line.mid(fields[0].size() + fields[1].size() + 2);
    using Entry = ModsimProcess::LogEntry;
    if (what == "rx" || what == "tx") {
        entry.dir = what == "rx" ? Entry::Rx : Entry::Tx;
        // A byte must be exactly two hex digits: "4" or "04f" parse with toUInt but are refused by
        // the length check.
        entry.byte = uchar(rest.toUInt(&ok, 16));
        return ok && rest.size() == 2;
    }
    if (what == "frame") {
        entry.dir = Entry::Frame;
        entry.frame = QByteArray::fromHex(rest);
        // fromHex skips characters that are not hex digits, so the length comparison refuses stray
        // characters and odd lengths ("abc" gives two bytes, and 4 is not 3). An empty frame is
        // refused as well.
        return !entry.frame.isEmpty() && entry.frame.size() * 2 == rest.size();
    }
    static const QList<QPair<QByteArray, Entry::Direction>> texts = {
        {"line", Entry::Line}, {"warning", Entry::Warning}, {"error", Entry::Error}};
    for (const auto &[name, direction] : texts) {
        if (what == name) {
            entry.dir = direction;
            // Line, warning and error texts all go into the settings field, and an empty text is
            // refused.
            entry.settings = QString::fromUtf8(rest);
            return !rest.isEmpty();
        }
    }
    static const QList<QPair<QByteArray, Entry::Direction>> events = {
        {"open", Entry::Open}, {"close", Entry::Close}, {"hangup", Entry::Hangup}};
    for (const auto &[name, direction] : events) {
        // Open, close and hangup carry nothing after the word, so "2.0 open x" is not understood.
        if (what == name && fields.size() == 2) {
            entry.dir = direction;
            return true;
        }
    }
    return false;
}

ModsimProcess::~ModsimProcess()
{
    // Stopping here means a test that never calls stop() still gets the exit check and the
    // error-line check.
    stop();
}

bool ModsimProcess::start(const QList<Link> &links, int timeoutMs)
{
    // A second start() ends the previous run first, so that run's logs are checked for errors
    // before the loop below removes them.
    stop();
    if (!m_folder.isValid()) {
        ADD_FAILURE() << "modsim: no temporary folder for the logs";
        return false;
    }
    QStringList arguments;
    for (int i = 0; i < links.size(); ++i) {
        arguments << "--link" << links[i].path << links[i].options;
        // A log left from an earlier run at the same index is deleted, so readLog() never returns
        // its entries. Link i logs to linkI.log, so the second link writes link1.log.
        QFile::remove(QDir(m_folder.path()).filePath(QString("link%1.log").arg(i)));
        arguments << "--log" << QDir(m_folder.path()).filePath(QString("link%1.log").arg(i));
    }
    // m_links bounds the link numbers readLog() accepts, and m_paths names the device in error
    // reports.
    m_links = int(links.size());
    m_paths.clear();
    for (const Link &link : links)
        m_paths.append(link.path);
    // stderr goes to a file: a pipe that nobody reads could fill and stall modsim.
    m_process.setStandardErrorFile(QDir(m_folder.path()).filePath("stderr.txt"));
#ifdef Q_OS_LINUX
    // A test that crashes must not leave a simulator serving its links forever.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process.start(MODSIM_PROGRAM, arguments);

    QByteArray output;
    QDeadlineTimer deadline(timeoutMs);
    // The loop reads until a newline arrives, the deadline passes or the process ends. Each wait
    // lasts at least 1 ms because remainingTime() can reach 0.
    while (!output.contains('\n') && !deadline.hasExpired()) {
        // A program that failed to start or has already exited ends the wait at once instead of
        // using up the timeout.
        if (m_process.state() == QProcess::NotRunning)
            break;
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
    }
    if (output.startsWith(kReadyLine))
        return true;

    ADD_FAILURE() << "modsim did not report ready within " << timeoutMs << " ms ("
                  << qPrintable(arguments.join(' '))
                  << "): " << qPrintable(QString::fromLocal8Bit(output) + errorOutput());
    // The process is killed and reaped, so nothing keeps serving the links after start() has
    // returned false.
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

void ModsimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // After five seconds without an exit, the process is killed and the failure recorded.
    if (!m_process.waitForFinished(5000)) {
        ADD_FAILURE() << "modsim did not end on SIGTERM";
        m_process.kill();
        m_process.waitForFinished();
    } else if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
        ADD_FAILURE() << "modsim ended badly (exit code " << m_process.exitCode()
                      << "): " << qPrintable(errorOutput());
    }
    // The logs are complete once modsim has ended.
    failOnUnexpectedErrors();
}

QString ModsimProcess::logPath(int link) const
{
    // Same naming as in start(). There is no range check here, unlike readLog().
    return QDir(m_folder.path()).filePath(QString("link%1.log").arg(link));
}

QList<ModsimProcess::LogEntry> ModsimProcess::readLog(int link) const
{
    QList<LogEntry> entries;
    // A link number outside the last start()'s links is a test failure and gives an empty list.
    if (link < 0 || link >= m_links) {
        ADD_FAILURE() << "modsim has no link " << link;
        return entries;
    }
    QFile file(logPath(link));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read the modsim log " << qPrintable(file.fileName());
        return entries;
    }
    QByteArray text = file.readAll();
    // lastIndexOf gives -1 when there is no newline, so the text is cut to nothing. "a\nb" becomes
    // "a\n", dropping the unfinished "b".
    text.truncate(text.lastIndexOf('\n') + 1); // a line still being written is not yet an entry
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        LogEntry entry;
        // A line that cannot be parsed fails the test, but reading goes on and later lines are
        // still returned.
        if (!parseLogLine(line, entry)) {
            ADD_FAILURE() << "modsim log line not understood: " << line.constData();
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QStringList ModsimProcess::errors(int link) const
{
    QStringList texts;
    for (const LogEntry &entry : readLog(link)) {
        if (entry.dir == LogEntry::Error)
            texts.append(entry.settings);
    }
    return texts;
}

void ModsimProcess::failOnUnexpectedErrors() const
{
    if (m_errorsExpected)
        return;
    // Each link's log is read again in full, and any failure names that link's device path.
    for (int link = 0; link < m_links; ++link) {
        const QStringList texts = errors(link);
        if (!texts.isEmpty())
            ADD_FAILURE() << "the simulated module behind " << qPrintable(m_paths.value(link))
                          << " received what a module refuses:\n  "
                          << qPrintable(texts.join("\n  "));
    }
}

QList<QByteArray> ModsimProcess::receivedFrames(int link) const
{
    QList<QByteArray> frames;
    for (const LogEntry &entry : readLog(link)) {
        if (entry.dir == LogEntry::Frame)
            frames.append(entry.frame);
    }
    return frames;
}

bool ModsimProcess::waitUntilReleased(int link, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // An open adds one holder, while a close or hangup resets the count to zero instead of
        // taking one away. For example, open, open, close counts as released.
        int held = 0;
        for (const LogEntry &entry : readLog(link)) {
            if (entry.dir == LogEntry::Open)
                ++held;
            else if (entry.dir == LogEntry::Close || entry.dir == LogEntry::Hangup)
                held = 0;
        }
        // An empty or missing log counts as released at once.
        if (held == 0)
            return true;
        if (deadline.hasExpired())
            return false;
        // Polling by sleeping keeps the wait from spinning on the processor.
        QThread::msleep(5);
    }
}

QByteArray ModsimProcess::bytes(LogEntry::Direction direction, int link) const
{
    QByteArray bytes;
    // Entries are taken in log order, so the result is the byte stream in the order modsim logged
    // it.
    for (const LogEntry &entry : readLog(link)) {
        if (entry.dir == direction)
            bytes.append(char(entry.byte));
    }
    return bytes;
}

QString ModsimProcess::errorOutput() const
{
    QFile file(QDir(m_folder.path()).filePath("stderr.txt"));
    // An absent or unreadable stderr file gives an empty string, so failure messages can still be
    // built.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
