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

#include <csignal>

const QString DashboardTest::HostileSerial = QStringLiteral("<script>alert(1)</script>");

HttpAnswer httpRequest(const QByteArray &method, const QString &url,
                       const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply =
        method == "HEAD" ? manager.head(request) : manager.sendCustomRequest(request, method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer;
    EXPECT_TRUE(reply->isFinished()) << "no answer from " << url.toStdString();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    delete reply;
    return answer;
}

QJsonArray jsonArray(const HttpAnswer &answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << answer.body.toStdString();
    EXPECT_TRUE(document.isArray()) << answer.body.toStdString();
    return document.array();
}

namespace {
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
    page.loaded = runBrowser(browserArguments(profile) + QStringList{"--dump-dom", url}, &out);
    page.dom = QString::fromUtf8(out);
    return page;
}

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
    const QString shared = qEnvironmentVariable("DASHBOARD_RECORDS");
    if (shared.isEmpty()) {
        runRecordRuns();
        return;
    }
    // Each test has a copy of its own: what one test does to its records file (a sync, a
    // served file) never reaches another.
    const QDir from(shared + "/Holvar");
    const QStringList files = from.entryList(QDir::Files);
    ASSERT_TRUE(files.contains("records.sqlite"))
        << "no records in " << from.path().toStdString()
        << ": the test dashboard_records, which makes them, failed or did not run";
    ASSERT_TRUE(QDir().mkpath(dataHome + "/Holvar"));
    for (const QString &file : files)
        ASSERT_TRUE(QFile::copy(from.filePath(file), dataHome + "/Holvar/" + file))
            << file.toStdString();
}

void DashboardTest::runRecordRuns()
{
    startModules({{3, {}}, {2, {"--corrupt-word", "1"}}});
    // 0010 and 0011 hold B40010 and B40011 on a fresh module.
    writeFile("pass.cfg", "$KM220-A\r\nB40001FF123456\r\n*V 01FF, 123456\r\n");
    writeFile("fail.cfg", "$KM220-A\r\nB40001FF123456\r\n*V 0010, 000000\r\n");
    writeFile("other.cfg", "$KM330-B\r\nB40001FF123456\r\n*V 0010, 000000\r\n*V 0011, 000000\r\n");
    QDir(folder.path()).mkpath("images");
    writeFile("images/usb_zero.enc", "0\r\n0\r\n0\r\n0\r\n");
    writeFile("images/usb_burn.enc", "10,20,30\r\n");
    writeFile("k220.enc", "1193046, 0\r\n291\r\n16777215,7\r\n1223629\r\n42\r\n");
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
    return QJsonDocument::fromJson(list.out).array();
}

QString DashboardTest::startServe(QProcess &process, const QStringList &arguments)
{
    startHolvar(process, QStringList{"serve"} + arguments);
    static const QRegularExpression serving("^Serving (https?://[^ ]+/)\n");
    QByteArray out;
    while (!out.contains('\n')) {
        if (!process.waitForReadyRead(30000))
            break;
        out += process.readAllStandardOutput();
    }
    const QRegularExpressionMatch match = serving.match(QString::fromUtf8(out));
    EXPECT_TRUE(match.hasMatch()) << out.toStdString()
                                  << process.readAllStandardError().toStdString();
    return match.captured(1);
}

int DashboardTest::stopServe(QProcess &process, int signal)
{
    ::kill(pid_t(process.processId()), signal);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
