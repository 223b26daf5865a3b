#pragma once

#include "holvar/dashboardview.h"
#include "records/recordsource.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrlQuery>
#include <optional>

namespace Holvar {

// What the dashboard answers to one GET: the pages and the JSON API, read from the records
// through the line's aggregate queries. Knows nothing of sockets or HTTP methods.
struct DashboardResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray location; // where a redirect sends the browser
};

class DashboardSite
{
public:
    explicit DashboardSite(Records::RecordSource &source);

    // encodedPath: the request's path as it came, percent-encoding and all.
    DashboardResponse respond(const QString &encodedPath, const QUrlQuery &query,
                              const QDateTime &now);

private:
    DashboardResponse overview(const QUrlQuery &query, const QDateTime &now);
    DashboardResponse paretoPage(const QUrlQuery &query, const QDateTime &now);
    DashboardResponse drillDown(const QUrlQuery &query, const QDateTime &now);
    DashboardResponse unit(const QString &serial, const QUrlQuery &query, const QDateTime &now);
    DashboardResponse record(const QString &id, const QUrlQuery &query, const QDateTime &now);
    DashboardResponse apiYield(const QUrlQuery &query, const QDateTime &now);
    DashboardResponse apiPareto(const QUrlQuery &query, const QDateTime &now);
    DashboardResponse apiUnit(const QString &serial);
    // The view the URL asks for, and the records opened: or the answer that refuses it.
    std::optional<DashboardResponse> prepare(const QUrlQuery &query, const QDateTime &now,
                                             bool json, DashboardView *view);
    // The records could not be read: the reason goes to standard error, the page says only
    // that (a reason may name the server, and no setting is shown).
    DashboardResponse unavailable(bool json, const QString &why);

    Records::RecordSource &m_source;
};

} // namespace Holvar
