#include "holvar/dashboardserver.h"

#include "holvar/dashboardpages.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>
#include <QUrlQuery>

namespace Holvar {

namespace {
const QByteArray TokenCookie = QByteArrayLiteral("holvar_token");

// Compares in a time that does not tell how much of a guess was right.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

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
    case 503:
        return "Service Unavailable";
    }
    return "Error";
}
} // namespace

DashboardServer::DashboardServer(DashboardSite &site, const QByteArray &token, QObject *parent)
    : QAbstractHttpServer(parent), m_site(site), m_token(token)
{}

bool DashboardServer::authorised(const QHttpServerRequest &request, bool *fromQuery) const
{
    *fromQuery = false;
    if (m_token.isEmpty())
        return true;
    const QByteArray authorization = request.value(QByteArrayLiteral("Authorization"));
    if (authorization.startsWith("Bearer ") && sameSecret(authorization.mid(7).trimmed(), m_token))
        return true;
    for (const QByteArray &cookie : request.value(QByteArrayLiteral("Cookie")).split(';')) {
        const QByteArray pair = cookie.trimmed();
        if (pair.startsWith(TokenCookie + '=') &&
            sameSecret(pair.mid(TokenCookie.size() + 1), m_token))
            return true;
    }
    const QString given =
        request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (!given.isEmpty() && sameSecret(given.toUtf8(), m_token)) {
        *fromQuery = true;
        return true;
    }
    return false;
}

bool DashboardServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto method = request.method();
    const bool api = request.url().path().startsWith(QLatin1String("/api/"));
    auto plain = [&](int status, const QString &message) {
        if (api)
            return DashboardResponse{
                status, "application/json", "{\"error\": \"" + message.toUtf8() + "\"}\n", {}};
        return DashboardResponse{status,
                                 "text/html; charset=utf-8",
                                 DashboardPages::error(status, message).toUtf8(),
                                 {}};
    };
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        send(request, socket,
             plain(405, QStringLiteral("The dashboard only reads: GET and HEAD.")));
        return true;
    }
    bool fromQuery = false;
    if (!authorised(request, &fromQuery)) {
        send(request, socket, plain(401, QStringLiteral("This dashboard needs its access token.")));
        return true;
    }
    QUrlQuery query = request.query();
    query.removeAllQueryItems(QStringLiteral("token"));
    const DashboardResponse response = m_site.respond(request.url().path(QUrl::FullyEncoded), query,
                                                      QDateTime::currentDateTimeUtc());
    // A token given once in the address is kept by the browser for the pages' links.
    const QByteArray cookie =
        fromQuery ? TokenCookie + '=' + m_token + "; HttpOnly; SameSite=Strict; Path=/"
                  : QByteArray();
    send(request, socket, response, cookie);
    return true;
}

void DashboardServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    send(request, socket,
         {404,
          "text/html; charset=utf-8",
          DashboardPages::error(404, QStringLiteral("There is no such page.")).toUtf8(),
          {}});
}

void DashboardServer::send(const QHttpServerRequest &request, QTcpSocket *socket,
                           const DashboardResponse &response, const QByteArray &cookie)
{
    // Written by hand rather than through QHttpServerResponder: a HEAD answer carries the
    // GET answer's length but no body.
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
    header("Content-Security-Policy",
           "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
           "base-uri 'none'; frame-ancestors 'none'");
    if (response.status == 405)
        header("Allow", "GET, HEAD");
    if (!response.location.isEmpty())
        header("Location", response.location);
    if (!cookie.isEmpty())
        header("Set-Cookie", cookie);
    head += "\r\n";
    socket->write(head);
    if (request.method() != QHttpServerRequest::Method::Head)
        socket->write(response.body);
}

} // namespace Holvar
