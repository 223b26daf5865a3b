#include "holvar/dashboardsite.h"

#include "holvar/dashboardpages.h"
#include "records/recordqueries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUrl>

namespace Holvar {

namespace {
const QByteArray Html = QByteArrayLiteral("text/html; charset=utf-8");
const QByteArray Json = QByteArrayLiteral("application/json");

DashboardResponse htmlResponse(int status, const QString &html)
{
    return {status, Html, html.toUtf8(), {}};
}

DashboardResponse jsonResponse(int status, const QJsonDocument &document)
{
    return {status, Json, document.toJson(QJsonDocument::Indented), {}};
}

DashboardResponse jsonError(int status, const QString &message)
{
    return jsonResponse(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}));
}

// A query value as the browser sent it; a form sends a blank as "+".
QString queryValue(const QUrlQuery &query, const QString &name)
{
    QString value = query.queryItemValue(name, QUrl::FullyEncoded);
    value.replace(u'+', QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(value.toLatin1());
}

bool periodOf(const QUrlQuery &query, const QDateTime &now, Records::Period *period, QString *why)
{
    return Records::periodFromDays(queryValue(query, QStringLiteral("since")),
                                   queryValue(query, QStringLiteral("until")), now, period, why);
}

QJsonObject lineJson(const Records::RecordLine &line)
{
    return {{QStringLiteral("id"), line.id},
            {QStringLiteral("kind"), Records::kindText(line.kind)},
            {QStringLiteral("station"), line.station},
            {QStringLiteral("sequence"), line.sequence},
            {QStringLiteral("serial"), line.serial},
            {QStringLiteral("sku"), line.sku},
            {QStringLiteral("started"), Records::utcText(line.started)},
            {QStringLiteral("outcome"), Records::outcomeText(line.outcome)},
            {QStringLiteral("verdict"), Records::verdictText(line.verdict)}};
}
} // namespace

DashboardSite::DashboardSite(Records::RecordSource &source) : m_source(source) {}

DashboardResponse DashboardSite::respond(const QString &encodedPath, const QUrlQuery &query,
                                         const QDateTime &now)
{
    // The rest of a path after its prefix, decoded: a serial may hold a "/" (sent as %2F).
    auto tail = [&](const QString &prefix, QString *rest) {
        if (!encodedPath.startsWith(prefix) || encodedPath.size() == prefix.size())
            return false;
        *rest = QUrl::fromPercentEncoding(encodedPath.mid(prefix.size()).toLatin1());
        return true;
    };
    QString rest;
    if (encodedPath == QLatin1String("/"))
        return overview(query, now);
    if (encodedPath == QLatin1String("/units")) {
        // The serial form on every page, JavaScript or not.
        const QString serial = queryValue(query, QStringLiteral("serial")).trimmed();
        if (serial.isEmpty())
            return {303, Html, {}, QByteArrayLiteral("/")};
        return {303, Html, {}, DashboardPages::unitPath(serial).toLatin1()};
    }
    if (tail(QStringLiteral("/units/"), &rest))
        return unit(rest);
    if (tail(QStringLiteral("/records/"), &rest))
        return record(rest);
    if (encodedPath == QLatin1String("/api/yield"))
        return apiYield(query, now);
    if (encodedPath == QLatin1String("/api/pareto"))
        return apiPareto(query, now);
    if (tail(QStringLiteral("/api/units/"), &rest))
        return apiUnit(rest);
    if (encodedPath.startsWith(QLatin1String("/api/")))
        return jsonError(404, QStringLiteral("no such resource"));
    return htmlResponse(404, DashboardPages::error(404, QStringLiteral("There is no such page.")));
}

DashboardResponse DashboardSite::unavailable(bool json, const QString &why)
{
    QTextStream(stderr) << why << '\n';
    m_source.reset();
    const QString message = QStringLiteral("The records cannot be read just now.");
    return json ? jsonError(503, message) : htmlResponse(503, DashboardPages::error(503, message));
}

DashboardResponse DashboardSite::overview(const QUrlQuery &query, const QDateTime &now)
{
    DashboardPages::Overview data;
    QString why;
    if (!periodOf(query, now, &data.period, &why))
        return htmlResponse(400, DashboardPages::error(400, why));
    if (!m_source.ensureOpen())
        return unavailable(false, m_source.error());
    data.now = now;
    Records::RecordQueries queries(m_source.database());
    Records::YieldOverview yields;
    const bool ok = queries.yieldOverview(data.period, &yields) &&
                    queries.pareto(data.period, &data.pareto) &&
                    queries.stationsLast(&data.stations);
    if (!ok)
        return unavailable(false, queries.error());
    data.whole = yields.whole;
    data.bySku = yields.bySku;
    data.byStation = yields.byStation;
    data.byDay = yields.byDay;
    return htmlResponse(200, DashboardPages::overview(data));
}

DashboardResponse DashboardSite::unit(const QString &serial)
{
    if (!m_source.ensureOpen())
        return unavailable(false, m_source.error());
    Records::RecordQueries queries(m_source.database());
    QList<Records::RecordLine> records;
    if (!queries.unitHistory(serial, &records))
        return unavailable(false, queries.error());
    return htmlResponse(records.isEmpty() ? 404 : 200, DashboardPages::unit(serial, records));
}

DashboardResponse DashboardSite::record(const QString &id)
{
    if (!m_source.ensureOpen())
        return unavailable(false, m_source.error());
    Records::RecordQueries queries(m_source.database());
    Records::Record record;
    switch (queries.record(id, &record)) {
    case Records::RecordQueries::Lookup::Found:
        return htmlResponse(200, DashboardPages::record(record));
    case Records::RecordQueries::Lookup::NotFound:
        return htmlResponse(
            404, DashboardPages::error(404, QStringLiteral("There is no record %1.").arg(id)));
    case Records::RecordQueries::Lookup::Failed:
        break;
    }
    return unavailable(false, queries.error());
}

DashboardResponse DashboardSite::apiYield(const QUrlQuery &query, const QDateTime &now)
{
    Records::Period period;
    QString why;
    if (!periodOf(query, now, &period, &why))
        return jsonError(400, why);
    Records::YieldBy by = Records::YieldBy::Sku;
    const QString byText = queryValue(query, QStringLiteral("by"));
    if (!byText.isEmpty() && !Records::yieldByFromText(byText, &by))
        return jsonError(400,
                         QStringLiteral("by must be sku, station or day, not \"%1\"").arg(byText));
    if (!m_source.ensureOpen())
        return unavailable(true, m_source.error());
    Records::RecordQueries queries(m_source.database());
    QList<Records::YieldRow> rows;
    if (!queries.yield(by, period, &rows))
        return unavailable(true, queries.error());
    QJsonArray array;
    for (const Records::YieldRow &row : rows)
        array.append(Records::toJson(row));
    return jsonResponse(200, QJsonDocument(array));
}

DashboardResponse DashboardSite::apiPareto(const QUrlQuery &query, const QDateTime &now)
{
    Records::Period period;
    QString why;
    if (!periodOf(query, now, &period, &why))
        return jsonError(400, why);
    if (!m_source.ensureOpen())
        return unavailable(true, m_source.error());
    Records::RecordQueries queries(m_source.database());
    QList<Records::ParetoRow> rows;
    if (!queries.pareto(period, &rows))
        return unavailable(true, queries.error());
    QJsonArray array;
    for (const Records::ParetoRow &row : rows)
        array.append(Records::toJson(row));
    return jsonResponse(200, QJsonDocument(array));
}

DashboardResponse DashboardSite::apiUnit(const QString &serial)
{
    if (!m_source.ensureOpen())
        return unavailable(true, m_source.error());
    Records::RecordQueries queries(m_source.database());
    QList<Records::RecordLine> records;
    if (!queries.unitHistory(serial, &records))
        return unavailable(true, queries.error());
    QJsonArray array;
    for (const Records::RecordLine &line : records)
        array.append(lineJson(line));
    return jsonResponse(200, QJsonDocument(array));
}

} // namespace Holvar
