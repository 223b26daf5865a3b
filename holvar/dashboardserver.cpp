/*
 * Accepts TCP connections and answers each one's HTTP requests one at a time. Each socket gets a
 * Connection, stored in m_connections by a never-reused id. Every signal and worker callback looks
 * the Connection up by that id, so anything arriving after close() finds nothing and does nothing.
 * readFrom feeds bytes to the HttpRequestReader, and handle checks Host, method, token and period
 * before it hands the path and query to the workers. respond writes the answer, and written()
 * either closes the connection or reads the next request. The busy, writing and closing flags keep
 * a connection from reading while one of its requests is still in hand, and its single timer
 * bounds each phase.
 */
#include "holvar/dashboardserver.h"

#include "holvar/dashboardpages.h"
#include "holvar/dashboardworkers.h"
#include "records/recordqueries.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace Holvar {

namespace {
// Name of the cookie that handle's redirect sets from a query token and that checkToken reads
// back.
const QByteArray TokenCookie = QByteArrayLiteral("holvar_token");
// What is read from a connection ahead of its requests: room for one whole head.
constexpr qint64 ReadAheadBytes = 32 * 1024;
// Failed token attempts are remembered this long per client.
constexpr qint64 ForgetFailuresMs = 15 * 60 * 1000;
// Once m_clients holds more than this many entries, checkToken erases entries from the table's
// start, whether expired or not, until the count is back to this.
constexpr int MaxRememberedClients = 4096;

// Compares in a time that does not tell how much of a guess was right.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // A length mismatch returns early, so only the bytes of equal-length guesses are compared in
    // constant time.
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into one accumulator with no early exit, so a mismatch at byte 0
    // costs as much as one at the last byte.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Supplies the status line's text; any status not listed still gets a valid line, with "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 421:
        return "Misdirected Request";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    }
    return "Error";
}

// The host a Host field names, lower case and without its port; empty when the field is
// no host[:port].
QString hostName(const QByteArray &field)
{
    const QByteArray text = field.toLower();
    QByteArray host = text;
    QByteArray port;
    // A bracketed IPv6 literal keeps its brackets, and its port is whatever follows "]":
    // "[::1]:8080" gives host "[::1]" and port ":8080".
    if (text.startsWith('[')) {
        const qsizetype end = text.indexOf(']');
        if (end < 0)
            return {};
        host = text.left(end + 1);
        port = text.mid(end + 1);
    } else if (const qsizetype colon = text.indexOf(':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon);
    }
    if (!port.isEmpty()) {
        // A port must be ':' followed by one to five digits.
        if (port.size() < 2 || port.size() > 6 || port[0] != ':')
            return {};
        for (char c : port.mid(1)) {
            if (c < '0' || c > '9')
                return {};
        }
    }
    // The field was lower-cased first, so "Example.COM" can match the lower-case names in
    // m_options.hosts.
    for (char c : host) {
        if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') &&
            !QByteArrayView("-._:[]").contains(c))
            return {};
    }
    return QString::fromLatin1(host);
}

// The query without its token items, as it came otherwise.
QByteArray withoutToken(const QByteArray &query)
{
    QList<QByteArray> kept;
    // Items are kept byte for byte as received, and empty items from "&&" are dropped. The name is
    // compared after percent-decoding, so "%74oken=x" goes too: "a=1&token=x&b=2" becomes
    // "a=1&b=2".
    for (const QByteArray &item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        if (!item.isEmpty() && QUrl::fromPercentEncoding(name) != QLatin1String("token"))
            kept.append(item);
    }
    return kept.join('&');
}
} // namespace

struct DashboardServer::Connection
{
    // Ids come from m_nextId and are never reused, so a lambda holding a closed connection's id
    // can never reach a newer connection.
    quint64 id = 0;
    QTcpSocket *socket = nullptr;
    QTimer *timer = nullptr;
    QString client;
    // Bytes read but not yet used by the reader; readFrom keeps it at no more than ReadAheadBytes.
    QByteArray buffer;
    HttpRequestReader reader;
    bool busy = false;    // a request is with the workers
    bool writing = false; // an answer is being written
    bool closing = false; // closed once the answer is written
    bool head = false;    // the request being answered is HEAD
    bool api = false;     // ... and asks the JSON API
};

DashboardServer::DashboardServer(DashboardWorkers &workers, const DashboardServerOptions &options,
                                 QObject *parent)
    : QObject(parent), m_workers(workers), m_options(options)
{}

DashboardServer::~DashboardServer()
{
    // Only the Connection structs need deleting here: sockets are children of this server, and
    // each timer is a child of its socket.
    qDeleteAll(m_connections);
}

void DashboardServer::serve(QTcpServer *tcp)
{
    m_tcp = tcp;
    connect(tcp, &QTcpServer::pendingConnectionAvailable, this, &DashboardServer::accept);
}

void DashboardServer::accept()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        socket->setParent(this);
        // Over the limit, the socket gets a 503 and a graceful disconnect and is deleted once
        // disconnected. The single-shot abort ends it after a second if the peer is slow to close.
        if (m_connections.size() >= m_options.maxConnections) {
            // Told plainly and closed: the connections held already keep the server busy.
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                          "Retry-After: 5\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
            continue;
        }
        auto *connection = new Connection;
        connection->id = m_nextId++;
        connection->socket = socket;
        connection->client = socket->peerAddress().toString();
        connection->timer = new QTimer(socket);
        connection->timer->setSingleShot(true);
        // Together with the cap in readFrom, this stops a client from making the server hold more
        // than about ReadAheadBytes of its unread data.
        socket->setReadBufferSize(ReadAheadBytes);
        const quint64 id = connection->id;
        // `with` wraps a member step so that a signal reaches it only while the id is still in
        // m_connections. Late signals after close() are then no-ops and never touch a deleted
        // Connection.
        auto with = [this, id](void (DashboardServer::*step)(Connection *)) {
            return [this, id, step] {
                if (Connection *c = m_connections.value(id))
                    (this->*step)(c);
            };
        };
        connect(socket, &QIODevice::readyRead, this, with(&DashboardServer::readFrom));
        connect(socket, &QIODevice::bytesWritten, this, with(&DashboardServer::written));
        connect(socket, &QAbstractSocket::disconnected, this, with(&DashboardServer::close));
        // Idle, half-sent and unread connections alike end when their time is up; one
        // whose answer is being made waits for it.
        connect(connection->timer, &QTimer::timeout, this, [this, id] {
            Connection *c = m_connections.value(id);
            if (c && !c->busy)
                close(c);
        });
        m_connections.insert(id, connection);
        connection->timer->start(m_options.timeoutMs);
        // Reads anything that arrived before the signals were connected.
        readFrom(connection);
    }
}

void DashboardServer::close(Connection *connection)
{
    // remove() returns 0 on a second call, for example from the disconnected signal or the timer,
    // so each Connection is deleted once.
    if (!m_connections.remove(connection->id))
        return;
    // Signals first: aborting tells of the disconnection at once.
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->socket->deleteLater();
    delete connection;
}

void DashboardServer::readFrom(Connection *c)
{
    // One request at a time: while one is with the workers or its answer is going out, later bytes
    // stay in the socket, and written() calls this again.
    if (c->busy || c->writing || c->closing)
        return;
    // Tops the buffer up to ReadAheadBytes: with 30000 bytes held, at most 2768 more are read.
    c->buffer += c->socket->read(ReadAheadBytes - c->buffer.size());
    HttpRequest request;
    HttpRefusal refusal;
    switch (c->reader.read(&c->buffer, &request, &refusal)) {
    // An incomplete head waits for the next readyRead, and the running timer limits how long that
    // can take.
    case HttpRequestReader::Result::NeedMore:
        return;
    case HttpRequestReader::Result::Refused:
        // A refused request may not have shown its method or path, so it is answered as HTML with
        // a body, and the connection closes.
        c->head = false;
        c->api = false;
        respond(c, plain(false, refusal.status, refusal.why), false);
        return;
    case HttpRequestReader::Result::Request:
        handle(c, request);
        return;
    }
}

DashboardServer::TokenCheck DashboardServer::checkToken(Connection *c, const HttpRequest &request,
                                                        const QByteArray &queryToken,
                                                        int *retryAfter)
{
    // With no token configured, every request passes.
    if (m_options.token.isEmpty())
        return TokenCheck::Good;
    QList<QByteArray> given;
    // The "Bearer " prefix is matched case-sensitively, and the token after it is trimmed.
    for (const QByteArray &authorization : request.values("authorization")) {
        if (authorization.startsWith("Bearer "))
            given.append(authorization.mid(7).trimmed());
    }
    for (const QByteArray &field : request.values("cookie")) {
        for (const QByteArray &cookie : field.split(';')) {
            const QByteArray pair = cookie.trimmed();
            // Cookie pairs are split on ';' and trimmed, so "a=1; holvar_token=abc" yields "abc".
            if (pair.startsWith(TokenCookie + '='))
                given.append(pair.mid(TokenCookie.size() + 1));
        }
    }
    // A request that gives no token at all is not counted as a failure, so plain visits by a
    // client never slow it down.
    if (given.isEmpty() && queryToken.isEmpty())
        return TokenCheck::None;

    // Forgotten failures make room; a flood of addresses cannot grow the table for ever.
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        it = it->forgetAt.hasExpired() || m_clients.size() > MaxRememberedClients
                 ? m_clients.erase(it)
                 : std::next(it);
    }
    auto client = m_clients.find(c->client);
    // While a client is locked, not even the right token is looked at. The wait is rounded up, so
    // 1500 ms left gives 2 s.
    if (client != m_clients.end() && !client->lockedUntil.hasExpired()) {
        *retryAfter = int((client->lockedUntil.remainingTime() + 999) / 1000);
        return TokenCheck::Slowed;
    }
    const bool inQuery = !queryToken.isEmpty() && sameSecret(queryToken, m_options.token);
    bool elsewhere = false;
    for (const QByteArray &token : given)
        elsewhere = sameSecret(token, m_options.token) || elsewhere;
    if (inQuery || elsewhere) {
        // A success wipes the client's failure record.
        m_clients.remove(c->client);
        return inQuery ? TokenCheck::GoodInQuery : TokenCheck::Good;
    }
    // Each failure doubles the wait before the client's next attempt is looked at: 1 s,
    // 2 s, 4 s ... at most a minute.
    if (client == m_clients.end())
        client = m_clients.insert(c->client, {});
    client->failures += 1;
    // 1 failure gives 1000<<0 = 1 s and 3 give 4 s. From 7 on, 1000<<6 = 64 s is cut to 60 s, and
    // capping the shift at 6 keeps it in range.
    client->lockedUntil =
        QDeadlineTimer(std::min<qint64>(1000LL << std::min(client->failures - 1, 6), 60000));
    // Each failure pushes this back, so after 15 minutes without one the record can be pruned and
    // the next wait starts at 1 s again.
    client->forgetAt = QDeadlineTimer(ForgetFailuresMs);
    return TokenCheck::Wrong;
}

void DashboardServer::handle(Connection *c, const HttpRequest &request)
{
    // A request being answered has no deadline; respond restarts the timer for the write.
    c->timer->stop();
    c->head = request.method == "HEAD";
    const bool keep = request.keepsConnection();
    const qsizetype mark = request.target.indexOf('?');
    const QByteArray path = mark < 0 ? request.target : request.target.left(mark);
    // "/api/yield?since=x" gives path "/api/yield" and rawQuery "since=x".
    const QByteArray rawQuery = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    c->api = path.startsWith("/api/");

    const QString host = hostName(request.value("host"));
    // An empty or absent Host gives an empty name as well, so it gets the 400. Host errors close
    // the connection.
    if (host.isEmpty())
        return respond(c, plain(c->api, 400, QStringLiteral("The request's Host is malformed.")),
                       false);
    if (!m_options.hosts.contains(host))
        return respond(c,
                       plain(c->api, 421,
                             QStringLiteral("This dashboard does not answer for the name the "
                                            "request gives; open it by its own address.")),
                       false);
    // A wrong method still came in a well-formed request, so the connection may stay open.
    if (request.method != "GET" && !c->head)
        return respond(
            c, plain(c->api, 405, QStringLiteral("The dashboard only reads: GET and HEAD.")), keep);

    QUrlQuery query(QString::fromLatin1(rawQuery));
    const QByteArray queryToken =
        query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
    int retryAfter = 0;
    // The token is checked before the redirect, so a wrong query token with no other good token
    // gets 401, not a redirect.
    switch (checkToken(c, request, queryToken, &retryAfter)) {
    case TokenCheck::None:
    case TokenCheck::Wrong:
        return respond(
            c, plain(c->api, 401, QStringLiteral("This dashboard needs its access token.")), keep);
    case TokenCheck::Slowed: {
        DashboardResponse slowed =
            plain(c->api, 429,
                  QStringLiteral("Too many wrong tokens from this address; try again in %1 s.")
                      .arg(retryAfter));
        slowed.location.clear();
        // Retry-After carries the seconds that checkToken worked out.
        return respond(c, slowed, keep, "Retry-After: " + QByteArray::number(retryAfter));
    }
    case TokenCheck::GoodInQuery:
    case TokenCheck::Good:
        break;
    }
    // A token given in the address leaves it at once: the browser is sent to the same page
    // without it (keeping it out of its history and of logs), with the token as a cookie
    // for the pages' links.
    if (query.hasQueryItem(QStringLiteral("token"))) {
        // "/?token=abc&since=x" redirects to "/?since=x", and "/?token=abc" to "/".
        const QByteArray rest = withoutToken(rawQuery);
        DashboardResponse redirect{303,
                                   "text/html; charset=utf-8",
                                   {},
                                   path + (rest.isEmpty() ? QByteArray() : '?' + rest)};
        QByteArray cookie;
        // The cookie is set only when the query's own token is right. A wrong query token let
        // through by a good cookie or header is stripped from the address without being stored.
        if (sameSecret(queryToken, m_options.token))
            cookie = "Set-Cookie: " + TokenCookie + '=' + m_options.token +
                     "; HttpOnly; SameSite=Strict; Path=/" + (m_options.tls ? "; Secure" : "");
        return respond(c, redirect, keep, cookie);
    }

    // A period is at most a year and a day: a longer one would keep a worker busy and
    // make an answer of many megabytes.
    const QString since = query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
    const QString until = query.queryItemValue(QStringLiteral("until"), QUrl::FullyDecoded);
    Records::Period period;
    QString why;
    // Only a period that parses and runs longer than MaxPeriodDays is refused here, for example
    // one of 400 days. A period that does not parse is not refused here; the query goes to the
    // workers as it is.
    if ((!since.isEmpty() || !until.isEmpty()) &&
        Records::periodFromDays(since, until, QDateTime::currentDateTimeUtc(), &period, &why) &&
        period.since.daysTo(period.until) > MaxPeriodDays)
        return respond(c,
                       plain(c->api, 400,
                             QStringLiteral("the period is longer than %1 days: ask for a "
                                            "shorter one")
                                 .arg(MaxPeriodDays)),
                       keep);

    // busy stops readFrom and keeps the timer from closing the connection. If the client is gone
    // by the time the answer comes, the id lookup finds nothing and the answer is dropped.
    c->busy = true;
    const quint64 id = c->id;
    m_workers.submit(QString::fromLatin1(path), query, this,
                     [this, id, keep](const DashboardResponse &response) {
                         if (Connection *waiting = m_connections.value(id)) {
                             waiting->busy = false;
                             respond(waiting, response, keep);
                         }
                     });
}

DashboardResponse DashboardServer::plain(bool api, int status, const QString &message) const
{
    if (api) {
        QByteArray escaped = message.toUtf8();
        // Backslashes are escaped before quotes, so the backslashes added in front of quotes are
        // not doubled.
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        return {status, "application/json", "{\"error\": \"" + escaped + "\"}\n", {}};
    }
    return {
        status, "text/html; charset=utf-8", DashboardPages::error(status, message).toUtf8(), {}};
}

void DashboardServer::respond(Connection *c, DashboardResponse response, bool keep,
                              const QByteArray &extraHeader)
{
    // An oversized body becomes a 500 that names the limit: with 8 MiB it says "8 MB".
    if (response.body.size() > MaxResponseBytes)
        response = plain(c->api, 500,
                         QStringLiteral("The answer would be larger than the dashboard sends "
                                        "(%1 MB); ask for less.")
                             .arg(MaxResponseBytes / (1024 * 1024)));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    auto header = [&head](const QByteArray &name, const QByteArray &value) {
        head += name + ": " + value + "\r\n";
    };
    header("Content-Type", response.contentType);
    header("Content-Length", QByteArray::number(response.body.size()));
    header("Cache-Control", "no-store");
    header("X-Content-Type-Options", "nosniff");
    header("Referrer-Policy", "no-referrer");
    // No scripts and nothing fetched from elsewhere: inline styles and data: images only, forms
    // only to this origin, and no framing.
    header("Content-Security-Policy",
           "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
           "base-uri 'none'; frame-ancestors 'none'");
    if (response.status == 405)
        header("Allow", "GET, HEAD");
    if (!response.location.isEmpty())
        header("Location", response.location);
    if (!extraHeader.isEmpty())
        head += extraHeader + "\r\n";
    if (!keep)
        header("Connection", "close");
    head += "\r\n";
    c->writing = true;
    // Once every byte is out, written() disconnects a connection that is not kept.
    c->closing = !keep;
    c->socket->write(head);
    // HEAD gets the same headers, Content-Length included, but no body.
    if (!c->head)
        c->socket->write(response.body);
    // The answer must be taken in time too: a client that reads nothing is let go.
    c->timer->start(3 * m_options.timeoutMs);
}

void DashboardServer::written(Connection *c)
{
    // bytesWritten fires once per chunk, so nothing happens until the whole answer has gone out.
    if (!c->writing || c->socket->bytesToWrite() > 0)
        return;
    c->writing = false;
    if (c->closing) {
        c->socket->disconnectFromHost();
        return;
    }
    // The connection is back to the head and idle deadline for its next request.
    c->timer->start(m_options.timeoutMs);
    // The next request may be read already.
    readFrom(c);
}

} // namespace Holvar
