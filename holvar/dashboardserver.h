#pragma once

#include "holvar/dashboardsite.h"
#include "holvar/httprequestreader.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace Holvar {

class DashboardWorkers;

// How the dashboard's HTTP side is bounded and whom it answers.
struct DashboardServerOptions
{
    QByteArray token;  // empty: no token asked for
    QStringList hosts; // the names and addresses a request's Host may give, lower case
    bool tls = false;  // the connections are TLS: the token's cookie is then Secure
    // A request's head must arrive whole within this time of the connection being ready for
    // it (idle connections close after it too); an answer must be taken within 3 times it.
    int timeoutMs = 10000;
    int maxConnections = 64;
};

// The dashboard over HTTP/1.1, a small strict server of its own: GET and HEAD only (any
// other method gets 405), each request's head read within bounds (HttpRequestReader), the
// Host checked against the names the server answers for (a web page elsewhere cannot
// reach it through a name of its own), the access token checked on every request when one
// is set, failed tokens slowed per client, idle and slow connections closed, and headers
// that keep the pages to themselves (no script, nothing fetched from elsewhere, nothing
// cached). The pages themselves are made on the workers.
class DashboardServer : public QObject
{
    Q_OBJECT
public:
    // A response is never larger than this; the site's pages are bounded well below it.
    static constexpr qsizetype MaxResponseBytes = 8 * 1024 * 1024;
    // A period the pages and the API are asked for is at most this long.
    static constexpr int MaxPeriodDays = 366;

    DashboardServer(DashboardWorkers &workers, const DashboardServerOptions &options,
                    QObject *parent = nullptr);
    ~DashboardServer() override;
    // Answers the connections TCP (a QTcpServer or QSslServer, listening) hands over.
    void serve(QTcpServer *tcp);

private:
    struct Connection;
    struct Client
    {
        int failures = 0;
        QDeadlineTimer lockedUntil;
        QDeadlineTimer forgetAt;
    };
    enum class TokenCheck { None, Good, GoodInQuery, Wrong, Slowed };

    void accept();
    void readFrom(Connection *connection);
    void handle(Connection *connection, const HttpRequest &request);
    void respond(Connection *connection, DashboardResponse response, bool keep,
                 const QByteArray &extraHeader = {});
    void written(Connection *connection);
    void close(Connection *connection);
    bool hostAllowed(const QByteArray &host) const;
    TokenCheck checkToken(Connection *connection, const HttpRequest &request,
                          const QByteArray &queryToken, int *retryAfter);
    DashboardResponse plain(bool api, int status, const QString &message) const;

    DashboardWorkers &m_workers;
    DashboardServerOptions m_options;
    QTcpServer *m_tcp = nullptr;
    quint64 m_nextId = 1;
    QHash<quint64, Connection *> m_connections;
    // Failed token attempts by client address.
    QHash<QString, Client> m_clients;
};

} // namespace Holvar
