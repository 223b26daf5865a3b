// "holvar serve" as a hostile network meets it: requests written byte for byte on raw
// sockets (malformed, oversized, ambiguous, for another host, with wrong tokens), idle and
// half-sent connections, more connections than it takes, TLS, and the settings it refuses
// to start with. The pages themselves are the business of dashboard_test.

#include "records/recordsettings.h"
#include "records/recordstore.h"
#include "tests/dashboard/dashboardsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <memory>

namespace {

// The settings file, the query-string cases and the Bearer line all use this same value, so
// changing it here changes every authorized request at once. Several tests also check that it
// never shows up on the server's standard error.
const QByteArray Token = "s3cret-token";
// This is a complete header line, ending in CRLF, so it can be pasted straight between other
// fields of a raw request.
const QByteArray Bearer = "Authorization: Bearer s3cret-token\r\n";

// What came back on a connection: the first answer, and whether the server then closed.
struct RawAnswer
{
    // This stays 0 when no full head arrived in time. The TLS test relies on 0 to mean that plain
    // HTTP got no answer at all.
    int status = 0;
    // The blank line that ends the head is cut off, so the last field has no trailing CRLF.
    QByteArray head; // status line and fields
    QByteArray body;
    bool closed = false;

    // Field names match case-insensitively, and the first matching line wins. Because the head is
    // split on LF only, each line keeps its CR, which trimmed() removes: "Connection: close\r"
    // becomes "close". A missing field gives an empty array.
    QByteArray field(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

// Reads one answer from SOCKET (its head, then Content-Length bytes unless HEAD).
RawAnswer readAnswer(QTcpSocket &socket, int timeoutMs = 10000, bool head = false)
{
    RawAnswer answer;
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    qsizetype end = -1;
    // Stops as soon as a blank line is in the buffer. It also stops when 200 ms pass with no data
    // and the socket is no longer connected, so a server that closes without answering gives
    // status 0 at once instead of after the whole timeout.
    while ((end = bytes.indexOf("\r\n\r\n")) < 0 && clock.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        bytes += socket.readAll();
    }
    if (end < 0)
        return answer;
    answer.head = bytes.left(end);
    // The status code sits at bytes 9 to 11 of the status line: "HTTP/1.1 404 Not Found" gives
    // "404". Text that is not a number gives 0.
    answer.status = answer.head.mid(9, 3).toInt();
    // A HEAD answer may announce a Content-Length but sends no body, so the length is forced to 0.
    // Otherwise the loop below would wait until the timeout. A missing Content-Length also reads
    // as 0.
    const qsizetype length = head ? 0 : answer.field("Content-Length").toLongLong();
    answer.body = bytes.mid(end + 4);
    // Keeps reading until the announced length is reached, under the same timeout and early-close
    // rule as the head loop.
    while (answer.body.size() < length && clock.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        answer.body += socket.readAll();
    }
    // What follows the answer is left for the next one.
    return answer;
}

// Whether the server closes the connection within the time.
bool closesWithin(QTcpSocket &socket, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps. Each wait gives the socket a chance to notice that the peer closed,
    // and any data that arrives is thrown away.
    while (clock.elapsed() < timeoutMs) {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        socket.waitForReadyRead(100);
        socket.readAll();
    }
    // Checked once more so that a close during the last wait still counts.
    return socket.state() == QAbstractSocket::UnconnectedState;
}

class ServeTest : public DashboardTest
{
protected:
    // The server reads this store, so each test starts with one record that is begun in progress
    // and then finished, in that order.
    void SetUp() override
    {
        // One finished record is all the server needs to read.
        Records::RecordStore store;
        ASSERT_TRUE(store.open(recordsFile())) << store.error().toStdString();
        Records::Record record;
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        record.kind = Records::Kind::Test;
        record.station = "bench-7";
        record.operatorName = "ann";
        record.tool = "tessel";
        record.toolVersion = "2.7";
        record.serial = "SN-1";
        record.started = QDateTime::currentDateTimeUtc().addSecs(-60);
        record.outcome = Records::Outcome::InProgress;
        record.verdict = Records::Verdict::None;
        ASSERT_TRUE(store.begin(&record));
        record.ended = record.started.addSecs(1);
        record.durationMs = 1000;
        record.outcome = Records::Outcome::Complete;
        record.verdict = Records::Verdict::Pass;
        ASSERT_TRUE(store.finish(record));
    }

    // records.conf's [Dashboard] section as given, the file its owner's alone unless told.
    void writeDashboardSettings(const QByteArray &section, int mode = 0600)
    {
        // Each call truncates the settings file, so a section replaces the previous one. The
        // refusal cases depend on this between iterations.
        const QString conf = Records::RecordSettings::filePath();
        QDir().mkpath(QFileInfo(conf).absolutePath());
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Dashboard]\n" + section);
        file.close();
        // The mode is set after writing. The default 0600 leaves the file readable by its owner
        // only, while the 0644 case checks that the server refuses to start.
        ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), mode), 0);
    }

    quint16 startServer(QProcess &serve, const QStringList &arguments = {})
    {
        // Port 0 lets the system choose a free port. The real port is read back from the URL that
        // startServe returns.
        const QString url = startServe(
            serve, QStringList{"--listen", "127.0.0.1:0", "--records", recordsFile()} + arguments);
        return quint16(QUrl(url).port());
    }
};
} // namespace

TEST_F(ServeTest, RequestsAreReadStrictlyAndWithinBounds)
{
    // A timeout of 2 seconds keeps the idle closes short. Hosts adds one more name to those
    // accepted in Host; the cases show it matched regardless of case and with any port.
    writeDashboardSettings("Token=" + Token + "\nTimeoutSeconds=2\nHosts=line-screen.local\n");
    QProcess serve;
    const quint16 port = startServer(serve);
    ASSERT_NE(port, 0);
    // This Host field names the address and port actually in use, so the plain cases pass the host
    // check.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    // Extra fields go after Bearer and before the blank line. That lets a case add a second Host,
    // conflicting lengths or malformed fields to an otherwise valid, authorized request.
    auto get = [&](const QByteArray &target, const QByteArray &fields = {}) {
        return "GET " + target + " HTTP/1.1\r\n" + host + Bearer + fields + "\r\n";
    };
    // This produces 101 fields in all, for the case that expects 431 at that count.
    QByteArray manyFields;
    for (int i = 0; i < 101; ++i)
        manyFields += "X-Field-" + QByteArray::number(i) + ": x\r\n";

    // kept: the connection answers a second request after the first answer.
    const struct
    {
        const char *what;
        QByteArray bytes;
        int status;
        bool kept;
    } cases[] = {
        {"a plain request", get("/api/yield"), 200, true},
        {"a name of the settings' Hosts",
         "GET /api/yield HTTP/1.1\r\nHost: LINE-SCREEN.local:8470\r\n" + Bearer + "\r\n", 200,
         true},
        {"localhost", "GET /api/yield HTTP/1.1\r\nHost: localhost\r\n" + Bearer + "\r\n", 200,
         true},
        {"HEAD", "HEAD /api/yield HTTP/1.1\r\n" + host + Bearer + "\r\n", 200, true},
        {"Content-Length 0", get("/api/yield", "Content-Length: 0\r\n"), 200, true},
        {"a blank line before the request", "\r\n" + get("/api/yield"), 200, true},
        {"another method", "DELETE /api/yield HTTP/1.1\r\n" + host + Bearer + "\r\n", 405, true},
        {"a period over 366 days", get("/api/yield?since=2024-01-01&until=2025-01-03"), 400, true},
        {"a period over 366 days on the page", get("/?since=0001-01-01&until=9999-12-31"), 400,
         true},
        {"another host (DNS rebinding)",
         "GET /api/yield HTTP/1.1\r\nHost: attacker.example\r\n" + Bearer + "\r\n", 421, false},
        {"no host", "GET /api/yield HTTP/1.1\r\n" + Bearer + "\r\n", 400, false},
        {"two hosts", get("/api/yield", "Host: localhost\r\n"), 400, false},
        {"a malformed host", "GET / HTTP/1.1\r\nHost: a b\r\n\r\n", 400, false},
        {"a malformed request line", "GARBAGE\r\n\r\n", 400, false},
        {"a request line of four words", "GET / HTTP/1.1 more\r\n" + host + "\r\n", 400, false},
        {"a target that is no path", "GET http://x/ HTTP/1.1\r\n" + host + "\r\n", 400, false},
        {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", 505, false},
        {"a bare LF", "GET / HTTP/1.1\n" + host + "\r\n", 400, false},
        {"a folded field", get("/", "X-A: a\r\n  folded\r\n"), 400, false},
        {"a blank before the colon", get("/", "X-A : a\r\n"), 400, false},
        {"a control character in a field", get("/", "X-A: a\x01z\r\n"), 400, false},
        {"Transfer-Encoding with Content-Length",
         get("/", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n", 400, false},
        {"Transfer-Encoding alone", get("/", "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n", 400,
         false},
        {"two different lengths", get("/", "Content-Length: 0\r\nContent-Length: 5\r\n") + "hello",
         400, false},
        {"a list of different lengths", get("/", "Content-Length: 0, 5\r\n") + "hello", 400, false},
        {"a length that is no number", get("/", "Content-Length: -1\r\n"), 400, false},
        {"a body", get("/", "Content-Length: 5\r\n") + "hello", 413, false},
        {"a request line over 8 KB", get("/?x=" + QByteArray(9000, 'a')), 414, false},
        {"a header line over 16 KB", get("/", "X-Big: " + QByteArray(17000, 'a') + "\r\n"), 431,
         false},
        {"101 header fields", get("/", manyFields), 431, false},
        {"Connection: close", get("/api/yield", "Connection: close\r\n"), 200, false},
        {"HTTP/1.0", "GET /api/yield HTTP/1.0\r\n" + host + Bearer + "\r\n", 200, false},
    };
    // Every case gets a fresh connection, so a refusal that closes one socket cannot affect the
    // next case.
    for (const auto &c : cases) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.bytes);
        // HEAD is recognised from the raw bytes, so readAnswer does not wait for a body.
        const RawAnswer answer = readAnswer(socket, 10000, c.bytes.startsWith("HEAD"));
        EXPECT_EQ(answer.status, c.status) << c.what << '\n' << answer.head.toStdString();
        // Never two answers to one request: what followed a refused head is not read.
        if (!c.kept) {
            // A refused request must both announce the close and actually close. The test never
            // reads anything after it, such as the "0\r\n\r\n" or "hello" appended to some cases.
            EXPECT_EQ(answer.field("Connection"), "close") << c.what;
            EXPECT_TRUE(closesWithin(socket, 3000)) << c.what;
            continue;
        }
        // A second request on the same socket that gets 200 shows the connection was kept alive.
        socket.write(get("/api/pareto"));
        EXPECT_EQ(readAnswer(socket).status, 200) << c.what << ": the connection was not kept";
    }

    // Two requests in one write are answered in order, one after the other.
    QTcpSocket pipelined;
    pipelined.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(pipelined.waitForConnected(5000));
    // Both requests go out in a single write. The first gets 404 for an unknown path, and
    // Connection: close on the second ends the connection after its answer.
    pipelined.write(get("/nothing") + get("/api/yield", "Connection: close\r\n"));
    EXPECT_EQ(readAnswer(pipelined).status, 404);
    EXPECT_EQ(readAnswer(pipelined).status, 200);
    EXPECT_TRUE(closesWithin(pipelined, 3000));
    // The server is stopped with SIGTERM and must exit with status 0.
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(ServeTest, IdleSlowAndSurplusConnectionsAreLetGo)
{
    // Long enough that the 64 connections below are all held when the next one comes, on a
    // loaded machine too.
    writeDashboardSettings("TimeoutSeconds=5\n");
    // A 5-second timeout; both the closes below and the held sockets later wait up to 10 seconds
    // for it.
    QProcess serve;
    const quint16 port = startServer(serve);
    ASSERT_NE(port, 0);
    // Idle, or sending a head that never ends a byte at a time: closed once the time is up.
    QTcpSocket idle, slow;
    for (QTcpSocket *socket : {&idle, &slow}) {
        socket->connectToHost("127.0.0.1", port);
        ASSERT_TRUE(socket->waitForConnected(5000));
    }
    // The head never reaches its blank line, so the server never gets a complete request.
    const QByteArray head = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: ";
    // Sends at most the first 24 bytes, about 250 ms apart, and stops early once the server has
    // closed the socket.
    for (int i = 0; i < 24 && slow.state() == QAbstractSocket::ConnectedState; ++i) {
        slow.write(head.mid(i, 1));
        slow.waitForBytesWritten(1000);
        slow.waitForReadyRead(250);
    }
    EXPECT_TRUE(closesWithin(idle, 10000));
    EXPECT_TRUE(closesWithin(slow, 10000));

    // 64 connections held: the next one is told 503 and closed, and once they are let go
    // the server answers again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // These sockets send nothing. They only take up the server's connections while the next one is
    // made.
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost("127.0.0.1", port);
        ASSERT_TRUE(held.back()->waitForConnected(5000));
    }
    QTcpSocket surplus;
    surplus.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(surplus.waitForConnected(5000));
    // The surplus connection sends no request, yet it must get a 503 answer and then be closed.
    EXPECT_EQ(readAnswer(surplus).status, 503);
    EXPECT_TRUE(closesWithin(surplus, 3000));
    // The held sockets are checked one after another. Once the timeout has passed, the later ones
    // are already closed.
    for (auto &socket : held)
        EXPECT_TRUE(closesWithin(*socket, 10000));
    // httpRequest then shows the server answers again once the slots are free.
    EXPECT_EQ(httpRequest("GET", QStringLiteral("http://127.0.0.1:%1/api/yield").arg(port)).status,
              200);
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(ServeTest, TokenInTheAddressIsRedirectedAwayAndWrongTokensAreSlowed)
{
    writeDashboardSettings("Token=" + Token + "\n");
    QProcess serve;
    const quint16 port = startServer(serve);
    ASSERT_NE(port, 0);
    // Opens a new connection for each request. Host is localhost, which is accepted without any
    // Hosts setting, and no token is sent unless fields supply one.
    auto ask = [&](const QByteArray &target, const QByteArray &fields = {}) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", port);
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + fields + "\r\n");
        return readAnswer(socket);
    };
    EXPECT_EQ(ask("/api/yield").status, 401);
    // The token is placed between two other parameters. The Location checked below must drop it
    // and keep the others in order.
    const RawAnswer redirect = ask("/?since=2026-12-01&token=" + Token + "&until=2026-12-08");
    EXPECT_EQ(redirect.status, 303);
    EXPECT_EQ(redirect.field("Location"), "/?since=2026-12-01&until=2026-12-08");
    // The cookie carries no Secure attribute here because the server speaks plain HTTP; compare
    // the TLS test.
    EXPECT_EQ(redirect.field("Set-Cookie"),
              "holvar_token=" + Token + "; HttpOnly; SameSite=Strict; Path=/");
    EXPECT_EQ(
        ask("/?since=2026-12-01&until=2026-12-08", "Cookie: holvar_token=" + Token + "\r\n").status,
        200);

    // A wrong token makes the next attempt from that client wait, right or wrong.
    EXPECT_EQ(ask("/api/yield", "Authorization: Bearer guess-1\r\n").status, 401);
    const RawAnswer slowed = ask("/api/yield", "Authorization: Bearer guess-2\r\n");
    EXPECT_EQ(slowed.status, 429);
    // Retry-After must give at least one second.
    EXPECT_GE(slowed.field("Retry-After").toInt(), 1);
    EXPECT_EQ(ask("/api/yield", Bearer).status, 429);
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
    // Standard error is read only after the stop, when the server has written all of it.
    EXPECT_FALSE(serve.readAllStandardError().contains(Token));
}

TEST_F(ServeTest, TlsWithTheSettingsCertificateAndSecureCookie)
{
    // A certificate for 127.0.0.1, its own authority.
    const QString certificate = path("dashboard.pem"), key = path("dashboard.key");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", key, "-out", certificate});
    // Making an RSA key can take a while on a slow machine, so the wait is up to 60 seconds.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    writeDashboardSettings("Token=" + Token + "\nCertificate=" + certificate.toUtf8() +
                           "\nKey=" + key.toUtf8() + "\n");
    QProcess serve;
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_TRUE(url.startsWith("https://127.0.0.1:")) << url.toStdString();
    const quint16 port = quint16(QUrl(url).port());

    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(QSslCertificate::fromPath(certificate));
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted("127.0.0.1", port);
    ASSERT_TRUE(socket.waitForEncrypted(10000)) << socket.errorString().toStdString();
    socket.write("GET /?token=" + Token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const RawAnswer redirect = readAnswer(socket);
    EXPECT_EQ(redirect.status, 303);
    // Over TLS, the cookie set by the token redirect must end with the Secure attribute.
    EXPECT_TRUE(redirect.field("Set-Cookie").endsWith("; Secure")) << redirect.head.toStdString();
    // The same encrypted connection is reused for a request authorized by the Bearer header.
    socket.write("GET /api/yield HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Bearer + "\r\n");
    EXPECT_EQ(readAnswer(socket).status, 200);

    // Plain HTTP on the TLS port gets no page.
    QTcpSocket plain;
    plain.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(plain.waitForConnected(5000));
    plain.write("GET /api/yield HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Bearer + "\r\n");
    // Plain bytes sent to the TLS port must get no HTTP head within 3 seconds, which readAnswer
    // reports as status 0.
    EXPECT_EQ(readAnswer(plain, 3000).status, 0);
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(ServeTest, RefusesToStartWithASecretOthersCanReadOrSendInClear)
{
    // Each case writes its section with the given file mode and runs serve directly. The server
    // must exit with status 3, name the reason on standard error and never print the token.
    const struct
    {
        QByteArray section;
        int mode;
        QString listen;
        int status;
        const char *says;
    } cases[] = {
        {"Token=" + Token + "\n", 0644, "127.0.0.1:0", 3, "other users can read it"},
        {"Token=" + Token + "\n", 0600, "0.0.0.0:0", 3, "without TLS"},
        {"Certificate=/nowhere.pem\n", 0600, "127.0.0.1:0", 3, "needs both Certificate and Key"},
        {"Certificate=/nowhere.pem\nKey=/nowhere.key\n", 0600, "127.0.0.1:0", 3,
         "holds no PEM certificate"},
        {"TimeoutSeconds=0\n", 0600, "127.0.0.1:0", 3, "from 1 to 300"},
        {"Tokn=x\n", 0600, "127.0.0.1:0", 3, "is not a setting of the dashboard"},
    };
    for (const auto &c : cases) {
        // Covers, in order: a token file others can read, a token on every interface without TLS,
        // a certificate without a key, paths that hold no PEM, a timeout outside 1 to 300, and an
        // unknown key.
        writeDashboardSettings(c.section, c.mode);
        const HolvarResult result =
            holvar({"serve", "--listen", c.listen, "--records", recordsFile()}, 30000);
        EXPECT_EQ(result.status, c.status) << c.says << ' ' << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(Token));
    }
    // Said explicitly, it starts in clear, and warns.
    writeDashboardSettings("Token=" + Token + "\nPlaintext=yes\n");
    QProcess serve;
    ASSERT_FALSE(
        startServe(serve, {"--listen", "0.0.0.0:0", "--records", recordsFile()}).isEmpty());
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
    EXPECT_TRUE(serve.readAllStandardError().contains("cross the network in clear"));
}
