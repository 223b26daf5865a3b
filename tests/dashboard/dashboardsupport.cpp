/*
 * Drives the dashboard tests from outside the program: HTTP requests through a Qt network manager
 * on a local event loop, headless chromium runs that dump the DOM, take a screenshot or evaluate
 * an expression over the DevTools pipe, and the holvar program's record runs and its serve
 * process. DashboardTest first gets a records file, copied from a shared folder or made by running
 * holvar against simulated modules, and then lists or serves it. startServe reads the URL from the
 * server's first output line, and stopServe ends the server by signal. browserEvaluate forks
 * chromium with pipes on fds 3 and 4 and talks to it through DevToolsPipe, whose calls all share
 * one 60-second deadline.
 */
#include "tests/dashboard/dashboardsupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QDeadlineTimer>
#include <QJsonObject>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Markup used as the serial of the last record run, so a page that ran it as script would differ
// from one that shows it as text.
const QString DashboardTest::HostileSerial = QStringLiteral("<script>alert(1)</script>");

HttpAnswer httpRequest(const QByteArray &method, const QString &url,
                       const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Redirects are not followed, so a 3xx status and its Location header reach the caller
    // unchanged.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // HEAD goes through head(); every other method is sent as a custom request with the method
    // bytes as given.
    QNetworkReply *reply =
        method == "HEAD" ? manager.head(request) : manager.sendCustomRequest(request, method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends on finished or after 30 seconds. On a timeout the reply is unfinished, the
    // expectation below fails, and the status becomes 0 because an absent attribute converts to 0.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer;
    EXPECT_TRUE(reply->isFinished()) << "no answer from " << url.toStdString();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // Names are lowered so lookups need not care about case; a later pair with the same lowered
    // name replaces an earlier one in the map.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    // The reply is deleted while its manager still exists, since the manager is a local that goes
    // away on return.
    delete reply;
    return answer;
}

// A parse error or a body that is not an array is recorded as a test failure along with the body,
// and the result is then an empty array.
QJsonArray jsonArray(const HttpAnswer &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << answer.body.toStdString();
    EXPECT_TRUE(document.isArray()) << answer.body.toStdString();
    return document.array();
}

namespace {
// The profile path is a fresh temporary directory per call, so runs share no browser state and the
// directory is removed when the caller's QTemporaryDir goes out of scope.
QStringList browserArguments(const QTemporaryDir &profile)
{
    // As root chromium needs --no-sandbox; nothing it does may reach the network.
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--user-data-dir=" + profile.path()};
}

// False when chromium does not start within 10 seconds, runs longer than 2 minutes (it is then
// killed and reaped), crashes, or exits non-zero. out is written only when the run finishes in
// time.
bool runBrowser(const QStringList &arguments, QByteArray *out)
{
    QProcess browser;
    browser.start("/usr/bin/chromium", arguments);
    if (!browser.waitForStarted(10000))
        return false;
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished();
        return false;
    }
    *out = browser.readAllStandardOutput();
    return browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0;
}
} // namespace

BrowserPage browserDom(const QString &url)
{
    QTemporaryDir profile;
    QByteArray out;
    BrowserPage page;
    // The DOM is kept even when loaded is false, so a failure message can show whatever chromium
    // printed.
    page.loaded = runBrowser(browserArguments(profile) + QStringList{"--dump-dom", url}, &out);
    page.dom = QString::fromUtf8(out);
    return page;
}

// A missing file has size 0, so this is true only when chromium exited with 0 and left a non-empty
// PNG.
bool browserScreenshot(const QString &url, const QString &pngPath, int width, int height)
{
    QTemporaryDir profile;
    QByteArray out;
    return runBrowser(browserArguments(profile) +
                          QStringList{"--hide-scrollbars",
                                      QStringLiteral("--window-size=%1,%2").arg(width).arg(height),
                                      "--screenshot=" + pngPath, url},
                      &out) &&
           QFileInfo(pngPath).size() > 0;
}

void DashboardTest::makeRecords()
{
    // When the variable is unset or empty, the records are made here by running holvar directly.
    const QString shared = qEnvironmentVariable("DASHBOARD_RECORDS");
    if (shared.isEmpty()) {
        runRecordRuns();
        return;
    }
    // Each test has a copy of its own: what one test does to its records file (a sync, a
    // served file) never reaches another.
    const QDir from(shared + "/Holvar");
    const QStringList files = from.entryList(QDir::Files);
    // A failed ASSERT returns from this void method, so nothing is copied when the shared folder
    // lacks records.sqlite.
    ASSERT_TRUE(files.contains("records.sqlite"))
        << "no records in " << from.path().toStdString()
        << ": the test dashboard_records, which makes them, failed or did not run";
    // QFile::copy creates no directories and will not overwrite an existing file, so the target
    // folder is made first.
    ASSERT_TRUE(QDir().mkpath(dataHome + "/Holvar"));
    for (const QString &file : files)
        ASSERT_TRUE(QFile::copy(from.filePath(file), dataHome + "/Holvar/" + file))
            << file.toStdString();
}

void DashboardTest::runRecordRuns()
{
    // Two simulated modules, 3 and 2, the second with --corrupt-word 1; the update run on COM2 is
    // the one whose expected status is 1.
    startModules({{3, {}}, {2, {"--corrupt-word", "1"}}});
    // 0010 and 0011 hold B40010 and B40011 on a fresh module.
    writeFile("pass.cfg", "$KM220-A\r\nB40001FF123456\r\n*V 01FF, 123456\r\n");
    writeFile("fail.cfg", "$KM220-A\r\nB40001FF123456\r\n*V 0010, 000000\r\n");
    writeFile("other.cfg", "$KM330-B\r\nB40001FF123456\r\n*V 0010, 000000\r\n*V 0011, 000000\r\n");
    QDir(folder.path()).mkpath("images");
    writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
    writeFile("images/usb_burn.enc", "10,20,30\r\n");
    writeFile("k220.enc", "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n");
    // Each run is paired with its expected exit status. The order matters: the third run retests
    // SN-2 after the second run fails it.
    const struct
    {
        QStringList arguments;
        int status;
    } runs[] = {
        {{"test", "pass.cfg", "--port", "COM3", "--serial", "SN-1"}, 0},
        {{"test", "fail.cfg", "--port", "COM3", "--serial", "SN-2"}, 1},
        {{"test", "pass.cfg", "--port", "COM3", "--serial", "SN-2"}, 0}, // the retest
        {{"test", "pass.cfg", "--port", "COM3"}, 0},                     // no serial
        {{"update", "k220.enc", "--images", "images", "--port", "COM2", "--serial", "SN-U"}, 1},
        {{"test", "other.cfg", "--port", "COM3", "--serial", HostileSerial}, 1},
    };
    // The first run with the wrong status stops the loop, so the runs after it never happen.
    for (const auto &run : runs) {
        const HolvarResult result = holvar(run.arguments);
        ASSERT_EQ(result.status, run.status) << run.arguments.join(' ').toStdString() << "\n"
                                             << result.err.toStdString();
    }
}

QJsonArray DashboardTest::listRecords(const QStringList &filter)
{
    const HolvarResult list =
        holvar(QStringList{"records", "list", "--json", "--records", recordsFile()} + filter);
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // Output that does not parse as an array gives an empty array; only the exit status is
    // checked.
    return QJsonDocument::fromJson(list.out).array();
}

QString DashboardTest::startServe(QProcess &process, const QStringList &arguments)
{
    startHolvar(process, QStringList{"serve"} + arguments);
    // Only the first line is matched, since ^ anchors at the start of the text; it must be
    // "Serving " followed by a URL that ends in a slash.
    static const QRegularExpression serving("^Serving (https?://[^ ]+/)\n");
    QByteArray out;
    // Reading stops at the first newline or when 30 seconds pass with no new output; partial
    // output then fails the match below.
    while (!out.contains('\n')) {
        if (!process.waitForReadyRead(30000))
            break;
        out += process.readAllStandardOutput();
    }
    const QRegularExpressionMatch match = serving.match(QString::fromUtf8(out));
    EXPECT_TRUE(match.hasMatch()) << out.toStdString()
                                  << process.readAllStandardError().toStdString();
    // Empty when there was no match.
    return match.captured(1);
}

// A server that dies from the signal itself is a CrashExit and gives -1, as does one still running
// after 30 seconds.
int DashboardTest::stopServe(QProcess &process, int signal)
{
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {
// One DevTools conversation over the pipe (fd 3 into the browser, fd 4 out of it):
// messages of JSON ended by a NUL byte.
class DevToolsPipe
{
public:
    // The fds are not owned here; browserEvaluate closes them after this object is gone.
    DevToolsPipe(int toBrowser, int fromBrowser) : m_to(toBrowser), m_from(fromBrowser) {}

    // The result of a command, or empty with why set.
    QJsonObject call(const QString &method, const QJsonObject &params, const QString &session,
                     QString *why)
    {
        // Ids count up from 1, and each call waits only for the answer carrying its own id.
        QJsonObject message{{"id", ++m_id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message["sessionId"] = session;
        // A NUL byte ends each message on the pipe.
        const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
        // A short write counts as failure; it is not retried.
        if (::write(m_to, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            *why = "cannot write to the browser";
            return {};
        }
        for (;;) {
            const QJsonObject answer = next(why);
            if (answer.isEmpty())
                return {};
            // Events and other messages read while waiting are dropped, so a later waitFor cannot
            // see them.
            if (answer["id"].toInt() == m_id) {
                if (answer.contains("error")) {
                    *why = method + ": " + QJsonDocument(answer["error"].toObject()).toJson();
                    return {};
                }
                return answer["result"].toObject();
            }
        }
    }

    // Waits for an event of this name.
    bool waitFor(const QString &method, QString *why)
    {
        // Discards every message until the named event arrives, the deadline passes, or the
        // browser ends.
        for (;;) {
            const QJsonObject message = next(why);
            if (message.isEmpty())
                return false;
            if (message["method"].toString() == method)
                return true;
        }
    }

private:
    QJsonObject next(QString *why)
    {
        for (;;) {
            // The buffer can hold several messages and part of the next one; one whole message is
            // taken and the rest stays buffered.
            const qsizetype end = m_buffer.indexOf('\0');
            if (end >= 0) {
                const QByteArray one = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return QJsonDocument::fromJson(one).object();
            }
            pollfd readable{m_from, POLLIN, 0};
            // The deadline covers the whole conversation, not each message: 60 seconds from
            // construction in total.
            const int left = int(m_deadline.remainingTime());
            if (left <= 0 || ::poll(&readable, 1, left) <= 0) {
                *why = "the browser did not answer in time";
                return {};
            }
            char chunk[65536];
            // A read of 0 means chromium closed its end.
            const ssize_t got = ::read(m_from, chunk, sizeof chunk);
            if (got <= 0) {
                *why = "the browser ended";
                return {};
            }
            m_buffer.append(chunk, got);
        }
    }

    int m_to, m_from;
    int m_id = 0;
    QByteArray m_buffer;
    QDeadlineTimer m_deadline{60000};
};
} // namespace

QString browserEvaluate(const QString &url, int width, bool print, const QString &expression,
                        QString *why)
{
    QTemporaryDir profile;
    int in[2], out[2];
    // Close-on-exec keeps every pipe end out of chromium except the two copied onto fds 3 and 4.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return {};
    }
    // With this flag chromium reads commands from fd 3 and writes answers to fd 4.
    const QStringList arguments = browserArguments(profile) << "--remote-debugging-pipe";
    // argv is built before fork, so the child only duplicates fds and calls exec.
    QList<QByteArray> bytes{"/usr/bin/chromium"};
    for (const QString &argument : arguments)
        bytes << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // In the child, the pipe ends are first copied to fds of 10 or more, so that dup2 onto 3 and 4
    // cannot overwrite one of them when the pipes were given fds 3 or 4.
    if (pid == 0) {
        // The browser's ends of the pipes as its fds 3 and 4 (dup2 clears close-on-exec).
        const int reading = ::fcntl(in[0], F_DUPFD, 10), writing = ::fcntl(out[1], F_DUPFD, 10);
        ::dup2(reading, 3);
        ::dup2(writing, 4);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    QString value;
    {
        // The scope ends the pipe object before its fds are closed below.
        DevToolsPipe devTools(in[1], out[0]);
        // Each step runs only when the one before gave an id; the first failing call sets why.
        const QString target =
            devTools.call("Target.createTarget", {{"url", "about:blank"}}, {}, why)["targetId"]
                .toString();
        const QString session =
            target.isEmpty()
                ? QString()
                : devTools
                      .call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {},
                            why)["sessionId"]
                      .toString();
        // The height is fixed at 844 and the mobile flag is on below 600 px, so a width of 390
        // lays out as a phone.
        if (!session.isEmpty())
            devTools.call("Emulation.setDeviceMetricsOverride",
                          {{"width", width},
                           {"height", 844},
                           {"deviceScaleFactor", 1},
                           {"mobile", width < 600}},
                          session, why);
        if (!session.isEmpty() && why->isEmpty()) {
            devTools.call("Emulation.setEmulatedMedia",
                          {{"media", print ? QStringLiteral("print") : QString()}}, session, why);
            devTools.call("Page.enable", {}, session, why);
            devTools.call("Page.navigate", {{"url", url}}, session, why);
            if (why->isEmpty() && devTools.waitFor("Page.loadEventFired", why)) {
                const QJsonObject result = devTools.call(
                    "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}},
                    session, why);
                // returnByValue sends the value back as JSON. Strings, numbers and booleans become
                // text, while objects and arrays give an empty string.
                value = result["result"].toObject()["value"].toVariant().toString();
            }
        }
        // Errors on closing are ignored, so why keeps the cause of the first failure.
        QString ignored;
        devTools.call("Browser.close", {}, {}, &ignored);
    }
    ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    // Waits up to 100 × 50 ms = 5 seconds for chromium to exit on its own, then kills it and reaps
    // it.
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        ::usleep(50000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return value;
}
