#pragma once

#include "holvar/dashboardsite.h"

#include <QAbstractHttpServer>
#include <QByteArray>

namespace Holvar {

// The dashboard over HTTP (Qt HTTP Server): GET and HEAD only (any other method gets 405),
// the access token checked on every request when one is set, and headers that keep the
// pages to themselves (no script, nothing fetched from elsewhere, nothing cached).
class DashboardServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    DashboardServer(DashboardSite &site, const QByteArray &token, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool authorised(const QHttpServerRequest &request, bool *fromQuery) const;
    void send(const QHttpServerRequest &request, QTcpSocket *socket,
              const DashboardResponse &response, const QByteArray &cookie = {});

    DashboardSite &m_site;
    QByteArray m_token;
};

} // namespace Holvar
