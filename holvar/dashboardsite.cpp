/*
 * Answers one dashboard GET as a DashboardResponse. respond picks a handler from the path: HTML or
 * CSV pages, or the JSON API. Most handlers read a DashboardView from the query through prepare,
 * which also opens the record source. They then run Records::RecordQueries on m_source's database
 * and render the rows with DashboardPages, DashboardCsv or JSON. Any failure to open the records
 * or run a query goes through unavailable, which logs the reason, resets the source and answers
 * 503. Pages count days in the server's zone by default and the API counts them in UTC.
 */
#include "holvar/dashboardsite.h"

#include "holvar/dashboardcharts.h"
#include "holvar/dashboardcsv.h"
#include "holvar/dashboardpages.h"
#include "holvar/dashboardview.h"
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
    // The location field is left empty; only the redirects in respond and overview fill it.
    return {status, Html, html.toUtf8(), {}};
}

DashboardResponse jsonResponse(int status, const QJsonDocument &document)
{
    return {status, Json, document.toJson(QJsonDocument::Indented), {}};
}

DashboardResponse jsonError(int status, const QString &message)
{
    // API errors always have the shape {"error": message}, so JSON clients never receive an HTML
    // page.
    return jsonResponse(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}));
}

const QByteArray Csv = QByteArrayLiteral("text/csv; charset=utf-8");

DashboardResponse csvResponse(const QString &csv)
{
    return {200, Csv, csv.toUtf8(), {}};
}

// Pages count days in the server's zone unless the URL names another; the API in UTC.
QTimeZone pageZone()
{
    return QTimeZone::systemTimeZone();
}
// One record line as a JSON object for the units API. kind, verdict and started are written as
// text, with started in UTC.
QJsonObject lineJson(const Records::RecordLine &line)
{
    return {{QStringLiteral("id"), line.id},
            {QStringLiteral("kind"), Records::kindText(line.kind)},
            {QStringLiteral("station"), line.station},
            {QStringLiteral("sequence"), line.sequence},
            {QStringLiteral("serial"), line.serial},
            {QStringLiteral("sku"), line.sku},
            {QStringLiteral("started"), Records::utcText(line.started)},
            {QStringLiteral("outcome"), line.outcomeName},
            {QStringLiteral("verdict"), Records::verdictText(line.verdict)}};
}
} // namespace

DashboardSite::DashboardSite(Records::RecordSource &source) : m_source(source) {}

DashboardResponse DashboardSite::respond(const QString &encodedPath, const QUrlQuery &query,
                                         const QDateTime &now)
{
    // The rest of a path after its prefix, decoded: a serial may hold a "/" (sent as %2F).
    auto tail = [&](const QString &prefix, QString *rest) {
        // A path that is exactly the prefix has nothing after it, so "/units/" falls through to
        // the 404 page. For "/records/r%201" the rest becomes "r 1".
        if (!encodedPath.startsWith(prefix) || encodedPath.size() == prefix.size())
            return false;
        *rest = QUrl::fromPercentEncoding(encodedPath.mid(prefix.size()).toLatin1());
        return true;
    };
    QString rest;
    // The paths are compared still encoded. "/units" is matched before the "/units/" tail, and
    // "/api/units/" before the catch-all "/api/" 404, so the order of these tests matters.
    if (encodedPath == QLatin1String("/"))
        return overview(query, now);
    if (encodedPath == QLatin1String("/pareto"))
        return paretoPage(query, now);
    // When a serial is present, the request is the serial form: it redirects to that unit's page,
    // or to "/" when the serial is blank. Only tz is carried over. Without a serial, /units is the
    // drill-down list.
    if (encodedPath == QLatin1String("/units")) {
        // The serial form on every page, JavaScript or not.
        if (query.hasQueryItem(QStringLiteral("serial"))) {
            const QString serial = queryValue(query, QStringLiteral("serial")).trimmed();
            const QString tz = queryValue(query, QStringLiteral("tz"));
            QString path =
                serial.isEmpty() ? QStringLiteral("/") : DashboardPages::unitPath(serial);
            if (!tz.isEmpty())
                path += QStringLiteral("?tz=") + QString::fromLatin1(QUrl::toPercentEncoding(tz));
            // 303 tells the browser to GET the path in location; the body stays empty.
            return {303, Html, {}, path.toLatin1()};
        }
        return drillDown(query, now);
    }
    if (tail(QStringLiteral("/units/"), &rest))
        return unit(rest, query, now);
    if (tail(QStringLiteral("/records/"), &rest))
        return record(rest, query, now);
    if (encodedPath == QLatin1String("/api/yield"))
        return apiYield(query, now);
    if (encodedPath == QLatin1String("/api/pareto"))
        return apiPareto(query, now);
    if (tail(QStringLiteral("/api/units/"), &rest))
        return apiUnit(rest);
    // Unknown API paths get a JSON 404 and every other unknown path gets an HTML one.
    if (encodedPath.startsWith(QLatin1String("/api/")))
        return jsonError(404, QStringLiteral("no such resource"));
    return htmlResponse(404, DashboardPages::error(404, QStringLiteral("There is no such page.")));
}

std::optional<DashboardResponse>
DashboardSite::prepare(const QUrlQuery &query, const QDateTime &now, bool json, DashboardView *view)
{
    QString why;
    // JSON views default to UTC and pages to the server's zone. A rejected query becomes a 400 in
    // the caller's format. On nullopt, view is filled and the source is open.
    if (!viewFromQuery(query, now, json ? QTimeZone::utc() : pageZone(), view, &why))
        return json ? jsonError(400, why) : htmlResponse(400, DashboardPages::error(400, why));
    if (!m_source.ensureOpen())
        return unavailable(json, m_source.error());
    return std::nullopt;
}

DashboardResponse DashboardSite::unavailable(bool json, const QString &why)
{
    QTextStream(stderr) << why << '\n';
    // The source is reset after each failure to read.
    m_source.reset();
    const QString message = QStringLiteral("The records cannot be read just now.");
    return json ? jsonError(503, message) : htmlResponse(503, DashboardPages::error(503, message));
}

DashboardResponse DashboardSite::overview(const QUrlQuery &query, const QDateTime &now)
{
    DashboardPages::Overview data;
    QString why;
    // This handler reads the view itself instead of calling prepare. That way the "last" redirect
    // below is answered before the records are opened, even when they cannot be read.
    if (!viewFromQuery(query, now, pageZone(), &data.view, &why))
        return htmlResponse(400, DashboardPages::error(400, why));
    const QString last = queryValue(query, QStringLiteral("last"));
    if (!last.isEmpty()) {
        // The form's last day included becomes the URL's until, the day after.
        const QDate day = QDate::fromString(last, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return htmlResponse(
                400, DashboardPages::error(
                         400, QStringLiteral("the last day must be a day as YYYY-MM-DD, not \"%1\"")
                                  .arg(last.left(64))));
        // link writes only since, until, sku, station and tz, so the redirected URL no longer has
        // "last" and will not redirect a second time. until becomes the chosen day plus one, in
        // ISO form.
        return {303,
                Html,
                {},
                data.view
                    .link(QStringLiteral("/"),
                          {{QStringLiteral("until"), day.addDays(1).toString(Qt::ISODate)}})
                    .toLatin1()};
    }
    if (!m_source.ensureOpen())
        return unavailable(false, m_source.error());
    data.now = now;
    Records::RecordQueries queries(m_source.database());
    Records::YieldOverview yields;
    // The && short-circuits, so a query runs only if the ones before it succeeded. The station
    // list is skipped for CSV, since no CSV table here uses it.
    const bool ok =
        queries.yieldOverview(data.view.scope, &yields) &&
        queries.pareto(data.view.scope, &data.pareto) &&
        (data.view.format == QLatin1String("csv") || queries.stations(now, &data.stations));
    if (!ok)
        return unavailable(false, queries.error());
    data.whole = yields.whole;
    data.bySku = yields.bySku;
    data.byStation = yields.byStation;
    data.byDay = yields.byDay;
    // With no table given, the CSV is the per-day yield.
    if (data.view.format == QLatin1String("csv")) {
        const QString table = data.view.table;
        if (table.isEmpty() || table == QLatin1String("day"))
            return csvResponse(DashboardCsv::yield(QStringLiteral("day"), data.byDay));
        if (table == QLatin1String("sku"))
            return csvResponse(DashboardCsv::yield(QStringLiteral("sku"), data.bySku));
        if (table == QLatin1String("station"))
            return csvResponse(DashboardCsv::yield(QStringLiteral("station"), data.byStation));
        if (table == QLatin1String("pareto"))
            return csvResponse(DashboardCsv::pareto(data.pareto));
        return htmlResponse(
            400, DashboardPages::error(400, QStringLiteral("table must be sku, station, day, "
                                                           "pareto or units, not \"%1\"")
                                                .arg(table.left(64))));
    }
    return htmlResponse(200, DashboardPages::overview(data));
}

DashboardResponse DashboardSite::paretoPage(const QUrlQuery &query, const QDateTime &now)
{
    DashboardView view;
    // refused holds the 400 or 503 answer when the view or the source fails; otherwise view is
    // ready.
    if (const auto refused = prepare(query, now, false, &view))
        return *refused;
    Records::RecordQueries queries(m_source.database());
    QList<Records::ParetoRow> rows;
    if (!queries.pareto(view.scope, &rows))
        return unavailable(false, queries.error());
    if (view.format == QLatin1String("csv"))
        return csvResponse(DashboardCsv::pareto(rows));
    return htmlResponse(200, DashboardPages::paretoPage(view, rows));
}

DashboardResponse DashboardSite::drillDown(const QUrlQuery &query, const QDateTime &now)
{
    DashboardView view;
    if (const auto refused = prepare(query, now, false, &view))
        return *refused;
    // Only an empty table or "units" is accepted on this page.
    if (!view.table.isEmpty() && view.table != QLatin1String("units"))
        return htmlResponse(
            400, DashboardPages::error(400, QStringLiteral("the units page has only the table "
                                                           "units, not \"%1\"")
                                                .arg(view.table.left(64))));
    Records::RecordQueries queries(m_source.database());
    const bool csv = view.format == QLatin1String("csv");
    // CSV times are written in the view's period zone: the URL's tz, or the server's zone.
    const QTimeZone &zone = view.scope.period.zone;
    // A failure filter wins over result: with context given, result=incomplete is ignored. A phase
    // makes a Phase row; context or address alone makes a Check row.
    if (view.failureAsked() || view.result == QLatin1String("incomplete")) {
        QList<Records::RecordLine> records;
        QString what = QStringLiteral("Incomplete runs");
        bool ok = false;
        if (view.failureAsked()) {
            Records::ParetoRow failure;
            failure.kind = view.phase.isEmpty() ? Records::ParetoRow::Kind::Check
                                                : Records::ParetoRow::Kind::Phase;
            failure.context = view.context;
            failure.address = view.address;
            failure.phase = view.phase;
            what = QStringLiteral("Runs that failed at ") + DashboardCharts::paretoLabel(failure);
            ok = queries.failedRecords(view.scope, failure, &records);
        } else {
            ok = queries.incompleteRuns(view.scope, &records);
        }
        if (!ok)
            return unavailable(false, queries.error());
        if (csv)
            return csvResponse(DashboardCsv::runs(records, zone));
        return htmlResponse(200, DashboardPages::runs(view, records, what));
    }
    // "incomplete" was handled above, so an empty result or "all" lists all units.
    const Records::UnitsResult result =
        view.result == QLatin1String("first-fail")   ? Records::UnitsResult::FirstFail
        : view.result == QLatin1String("final-fail") ? Records::UnitsResult::FinalFail
                                                     : Records::UnitsResult::All;
    QList<Records::UnitLine> units;
    if (!queries.units(view.scope, result, &units))
        return unavailable(false, queries.error());
    if (csv)
        return csvResponse(DashboardCsv::units(units, zone));
    return htmlResponse(200, DashboardPages::units(view, units));
}

DashboardResponse DashboardSite::unit(const QString &serial, const QUrlQuery &query,
                                      const QDateTime &now)
{
    DashboardView view;
    if (const auto refused = prepare(query, now, false, &view))
        return *refused;
    Records::RecordQueries queries(m_source.database());
    QList<Records::RecordLine> records;
    if (!queries.unitHistory(serial, &records))
        return unavailable(false, queries.error());
    // A serial with no records still gets its unit page, but with status 404.
    return htmlResponse(records.isEmpty() ? 404 : 200, DashboardPages::unit(serial, records, view));
}

DashboardResponse DashboardSite::record(const QString &id, const QUrlQuery &query,
                                        const QDateTime &now)
{
    DashboardView view;
    if (const auto refused = prepare(query, now, false, &view))
        return *refused;
    Records::RecordQueries queries(m_source.database());
    Records::Record record;
    // The lookup has three outcomes: Failed is not "not found" but a read error, and it falls
    // through to the 503 below.
    switch (queries.record(id, &record)) {
    case Records::RecordQueries::Lookup::Found:
        return htmlResponse(200, DashboardPages::record(record, view));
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
    DashboardView view;
    if (const auto refused = prepare(query, now, true, &view))
        return *refused;
    // by defaults to sku when it is absent; an unknown value is a 400.
    Records::YieldBy by = Records::YieldBy::Sku;
    const QString byText = queryValue(query, QStringLiteral("by"));
    if (!byText.isEmpty() && !Records::yieldByFromText(byText, &by))
        return jsonError(400,
                         QStringLiteral("by must be sku, station or day, not \"%1\"").arg(byText));
    Records::RecordQueries queries(m_source.database());
    QList<Records::YieldRow> rows;
    if (!queries.yield(by, view.scope, &rows))
        return unavailable(true, queries.error());
    QJsonArray array;
    for (const Records::YieldRow &row : rows)
        array.append(Records::toJson(row));
    return jsonResponse(200, QJsonDocument(array));
}

DashboardResponse DashboardSite::apiPareto(const QUrlQuery &query, const QDateTime &now)
{
    DashboardView view;
    if (const auto refused = prepare(query, now, true, &view))
        return *refused;
    Records::RecordQueries queries(m_source.database());
    QList<Records::ParetoRow> rows;
    if (!queries.pareto(view.scope, &rows))
        return unavailable(true, queries.error());
    QJsonArray array;
    for (const Records::ParetoRow &row : rows)
        array.append(Records::toJson(row));
    return jsonResponse(200, QJsonDocument(array));
}

DashboardResponse DashboardSite::apiUnit(const QString &serial)
{
    // No view is read here, so the query, and any period in it, is ignored and the whole history
    // is returned. An unknown serial gives 200 with an empty array, unlike the unit page's 404.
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
