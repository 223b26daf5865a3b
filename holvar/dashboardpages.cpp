/*
 * Renders the dashboard's HTML pages as strings. Each public function builds a body from small
 * helpers and hands it to page(), which adds the head, the stylesheet, the home link and the
 * serial search form. When a page gets a view, the view's tz goes into its links and forms, so the
 * chosen zone stays through navigation. Filtered links come from the view's link(). yieldTable,
 * paretoTable, the cards and the charts turn counts into drill-downs to /units, and those
 * drill-down pages share drillPage. Record text is escaped with e() before it enters markup.
 * Helpers that return markup, such as a, unitLink, recordLink and percent, are joined in as they
 * are.
 */
#include "holvar/dashboardpages.h"

#include "holvar/dashboardcharts.h"
#include "holvar/dashboardtexts.h"

#include <QUrl>

namespace Holvar {

namespace DashboardPages {

namespace {
// The page reloads itself: the line goes on while the supervisor watches.
constexpr int RefreshSeconds = 30;
// Failures the overview shows; the whole list is a link away.
constexpr int ParetoShown = 12;

// Put inline in every page's head, so a page needs no other file. Wide tables scroll sideways
// inside .scroll wrappers instead of widening the page, and the narrow-screen rule lets the cards
// share rows.
const QString Style = QStringLiteral(
    "body{font-family:'Liberation Sans',Arial,sans-serif;margin:0 24px 24px;color:#222}"
    "header{display:flex;flex-wrap:wrap;gap:8px 16px;align-items:center;border-bottom:1px solid "
    "#ccc;padding:8px 0}h1{font-size:20px;margin:0 16px 0 0}h1 a{color:inherit;"
    "text-decoration:none}h2{font-size:16px;margin:20px 0 6px}"
    "table{border-collapse:collapse;font-size:13px}th,td{padding:3px 10px;text-align:left;"
    "border-bottom:1px solid #e4e4e4;white-space:nowrap}td.n,th.n{text-align:right}"
    ".scroll{overflow-x:auto;max-width:100%}"
    "svg.chart{display:block;width:100%;height:auto}"
    ".cards{display:flex;gap:12px;flex-wrap:wrap;margin-top:12px}.card{border:1px solid #ccc;"
    "border-radius:6px;padding:8px 14px;min-width:110px}.card b{display:block;font-size:22px}"
    ".card a{color:inherit}"
    ".pass{color:#2d7a45}.fail{color:#b03a2e}.silent{color:#b03a2e;font-weight:bold}"
    ".grid{display:flex;gap:32px;flex-wrap:wrap}.grid section{min-width:0;max-width:100%}"
    "pre{background:#f6f6f6;padding:8px;white-space:pre-wrap;overflow-wrap:anywhere;"
    "font-size:12px}dl dt{font-weight:bold}form{margin:0;display:flex;flex-wrap:wrap;"
    "gap:6px 10px;align-items:center}input{max-width:100%}small{color:#666}"
    "#period{margin-top:10px}"
    "@media (max-width:600px){body{margin:0 8px 8px}.card{min-width:0;flex:1 1 40%}}"
    // On paper: the figures, without the reload, the forms, the navigation and the links
    // to files.
    "@media print{header,form,nav,.csv,.reload{display:none}body{margin:0}"
    ".scroll{overflow:visible}a{color:inherit;text-decoration:none}}");

// Escapes record text for HTML element content and quoted attribute values.
QString e(const QString &text)
{
    return text.toHtmlEscaped();
}

// A missing fraction shows an en dash instead of a number. 0.875 gives "87.5&nbsp;%", which keeps
// the sign on the number's line.
QString percent(const std::optional<double> &fraction)
{
    if (!fraction)
        return QStringLiteral("&ndash;");
    return QString::number(*fraction * 100.0, 'f', 1) + QStringLiteral("&nbsp;%");
}

// Only the href is escaped. html must already be markup, with any record text in it escaped by the
// caller.
QString a(const QString &href, const QString &html)
{
    return QStringLiteral("<a href=\"") + e(href) + QStringLiteral("\">") + html +
           QStringLiteral("</a>");
}

// Wraps a table so that a wide one scrolls inside its own box on a narrow screen.
QString scroll(const QString &table)
{
    return QStringLiteral("<div class=\"scroll\">") + table + QStringLiteral("</div>");
}

// A page's path with only the view's zone, when it asked for one.
QString zoneLink(const DashboardView &view, const QString &path)
{
    // Without a zone the path is left bare. Otherwise tz is percent-encoded, so a zone id such as
    // Europe/Berlin stays one query value.
    if (view.tz.isEmpty())
        return path;
    return path + QStringLiteral("?tz=") + QString::fromLatin1(QUrl::toPercentEncoding(view.tz));
}

// Wraps a body into a full document. view is null only on the error page, whose home link and
// search form then carry no zone. refresh adds a meta reload every RefreshSeconds (30) seconds.
QString page(const QString &title, const QString &body, const DashboardView *view = nullptr,
             bool refresh = false)
{
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\">");
    if (refresh)
        html += QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(RefreshSeconds);
    const QString home = view ? zoneLink(*view, QStringLiteral("/")) : QStringLiteral("/");
    html += QStringLiteral("<title>") + e(title) + QStringLiteral("</title><style>") + Style +
            QStringLiteral("</style></head><body><header><h1>") +
            a(home, QStringLiteral("Holvar line")) +
            QStringLiteral("</h1><form method=\"get\" action=\"/units\"><label>Unit "
                           "<input name=\"serial\" size=\"14\"></label>");
    // A hidden tz field keeps the zone through a serial search, because a GET form sends only its
    // own fields.
    if (view && !view->tz.isEmpty())
        html += QStringLiteral("<input type=\"hidden\" name=\"tz\" value=\"") + e(view->tz) +
                QStringLiteral("\">");
    html += QStringLiteral("<button>History</button></form></header>");
    return html + body + QStringLiteral("</body></html>");
}

QString verdictClass(Records::Verdict verdict)
{
    // Verdicts other than pass and fail get an empty class and so show in the default colour.
    return verdict == Records::Verdict::Pass   ? QStringLiteral("pass")
           : verdict == Records::Verdict::Fail ? QStringLiteral("fail")
                                               : QString();
}

// A table cell whose class colours it and whose text is the verdict's name.
QString verdictCell(Records::Verdict verdict)
{
    return QStringLiteral("<td class=\"%1\">%2</td>")
        .arg(verdictClass(verdict), e(Records::verdictText(verdict)));
}

// Shows only the first 8 characters of the id; the link holds the whole id.
QString recordLink(const QString &id, const DashboardView &view)
{
    return a(zoneLink(view, recordPath(id)), e(id.left(8)));
}

QString unitLink(const QString &serial, const DashboardView &view)
{
    // An empty serial shows a note instead of a link to /units/ with nothing after it.
    if (serial.isEmpty())
        return QStringLiteral("<small>(no serial)</small>");
    return a(zoneLink(view, unitPath(serial)), e(serial));
}

QString csvLink(const DashboardView &view, const QString &path, const QString &table)
{
    // The CSV link is the current view changed to format=csv, plus table when the page has several
    // tables.
    QList<std::pair<QString, QString>> changes{{QStringLiteral("format"), QStringLiteral("csv")}};
    if (!table.isEmpty())
        changes.append({QStringLiteral("table"), table});
    // A /units page also passes its result and its context, address and phase filters, so the file
    // lists the same units as the page.
    if (path == QLatin1String("/units"))
        changes += {{QStringLiteral("result"), view.result},
                    {QStringLiteral("context"), view.context},
                    {QStringLiteral("address"), view.address},
                    {QStringLiteral("phase"), view.phase}};
    return QStringLiteral("<p class=\"csv\"><small>") +
           a(view.link(path, changes), QStringLiteral("CSV")) + QStringLiteral("</small></p>");
}

// A yield table whose keys filter the view and whose counts open the units behind them.
QString yieldTable(const QString &id, const QString &keyName, const QString &filter,
                   const QList<Records::YieldRow> &rows, const DashboardView &view)
{
    QString html = QStringLiteral("<table id=\"%1\"><thead><tr><th>%2</th><th class=\"n\">Units"
                                  "</th><th class=\"n\">First-pass yield</th><th class=\"n\">"
                                  "Final yield</th><th class=\"n\">Runs</th><th class=\"n\">"
                                  "Incomplete runs</th></tr></thead><tbody>")
                       .arg(id, keyName);
    for (const Records::YieldRow &row : rows) {
        // Picks the scope for this row's drill-down links from the kind of table being drawn.
        QList<std::pair<QString, QString>> scope;
        // A day row drills down by a range: since is the row's ISO date and until is the following
        // day. The key must parse as an ISO date for addDays to give that next day.
        if (filter == QLatin1String("day")) {
            const QDate day = QDate::fromString(row.key, Qt::ISODate);
            scope = {{QStringLiteral("since"), row.key},
                     {QStringLiteral("until"), day.addDays(1).toString(Qt::ISODate)}};
        } else {
            // For SKU and station tables the filter name is the query key itself, e.g. sku=<the
            // row's key>.
            scope = {{filter, row.key}};
        }
        // Each cell links to the row's scope plus one result filter: all for units, first-fail and
        // final-fail for the yields, incomplete for incomplete runs.
        auto drill = [&](const QString &result, const QString &html) {
            return a(view.link(QStringLiteral("/units"),
                               scope + QList<std::pair<QString, QString>>{{QStringLiteral("result"),
                                                                           result}}),
                     html);
        };
        // A day key stays plain text. An SKU or station key links to the overview filtered by it.
        const QString key =
            filter == QLatin1String("day")
                ? e(row.key)
                : a(view.link(QStringLiteral("/"), {{filter, row.key}}), e(row.key));
        html += QStringLiteral("<tr><td>") + key + QStringLiteral("</td><td class=\"n\">") +
                drill(QStringLiteral("all"), QString::number(row.units)) +
                QStringLiteral("</td><td class=\"n\">") +
                drill(QStringLiteral("first-fail"), percent(row.firstPassYield())) +
                QStringLiteral("</td><td class=\"n\">") +
                drill(QStringLiteral("final-fail"), percent(row.finalYield())) +
                QStringLiteral("</td><td class=\"n\">") + QString::number(row.runs) +
                QStringLiteral("</td><td class=\"n\">") +
                drill(QStringLiteral("incomplete"), QString::number(row.incompleteRuns)) +
                QStringLiteral("</td></tr>");
    }
    // With no rows the table holds one full-width row saying there were no tests.
    if (rows.isEmpty())
        html += QStringLiteral("<tr><td colspan=\"6\"><small>No tests in this period.</small>"
                               "</td></tr>");
    return scroll(html + QStringLiteral("</tbody></table>"));
}

QString paretoTable(const QList<Records::ParetoRow> &rows, const DashboardView &view)
{
    QString html = QStringLiteral("<table id=\"pareto\"><thead><tr><th>Kind</th><th>Context</th>"
                                  "<th>Address</th><th>Phase</th><th class=\"n\">Failures</th>"
                                  "</tr></thead><tbody>");
    // Each failure count links to the same drill-down as its bar in the chart.
    for (const Records::ParetoRow &row : rows)
        html += QStringLiteral("<tr><td>") + Records::paretoKindText(row.kind) +
                QStringLiteral("</td><td>") + e(row.context) + QStringLiteral("</td><td>") +
                e(row.address) + QStringLiteral("</td><td>") + e(row.phase) +
                QStringLiteral("</td><td class=\"n\">") +
                a(DashboardCharts::paretoLink(row, view), QString::number(row.failures)) +
                QStringLiteral("</td></tr>");
    return scroll(html + QStringLiteral("</tbody></table>"));
}

// Which days and zone a page shows, in words.
QString periodText(const DashboardView &view)
{
    const Records::Period &period = view.scope.period;
    const QDate first = Records::firstDay(period), last = Records::lastDay(period);
    // One day shows just its date. A range shows both ends and its length: first and last 6 days
    // apart give "(7 days)".
    QString text = first == last ? QStringLiteral("%1").arg(first.toString(Qt::ISODate))
                                 : QStringLiteral("%1 to %2 (%3 days)")
                                       .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate))
                                       .arg(first.daysTo(last) + 1);
    QString filters;
    // SKU and station are named only when the scope sets them.
    if (view.scope.sku)
        filters += QStringLiteral(", SKU ") + e(*view.scope.sku);
    if (view.scope.station)
        filters += QStringLiteral(", station ") + e(*view.scope.station);
    return QStringLiteral("<p id=\"showing\">Tests started ") + text + filters +
           QStringLiteral("; times and days in ") + e(zoneName(period.zone)) +
           QStringLiteral(".</p>");
}
// A drill-down's page: its heading, what it shows, its count, the list, its CSV and the
// way back.
QString drillPage(const DashboardView &view, const QString &title, qsizetype count,
                  const QString &counted, const QString &table)
{
    // The sentence reads like "14 units." The table's closing tags are added here, so callers pass
    // only its head and rows.
    const QString body =
        QStringLiteral("<h2 id=\"drill\">") + e(title) + QStringLiteral("</h2>") +
        periodText(view) +
        QStringLiteral("<p><span id=\"count\">%1</span> %2.</p>").arg(count).arg(counted) +
        scroll(table + QStringLiteral("</tbody></table>")) +
        csvLink(view, QStringLiteral("/units"), {}) + QStringLiteral("<nav><p>") +
        a(view.link(QStringLiteral("/")), QStringLiteral("Overview")) +
        QStringLiteral("</p></nav>");
    // Drill-down pages are not refreshed; only the overview reloads itself.
    return page(title, body, &view);
}
} // namespace

QString unitPath(const QString &serial)
{
    // Percent-encoded so that a serial holding "/" or spaces stays one path segment.
    return QStringLiteral("/units/") + QString::fromLatin1(QUrl::toPercentEncoding(serial));
}

QString recordPath(const QString &id)
{
    // Same encoding as unitPath, for record ids.
    return QStringLiteral("/records/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// 119 gives "119 s", 7199 gives "119 min", 7200 gives "2 h", and 172800 gives "2 d". A start later
// than now is clamped to 0 and reads "0 s".
QString ageText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 120)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds < 2 * 86400)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    return QStringLiteral("%1 d").arg(seconds / 86400);
}

QString timeText(const QDateTime &time, const QTimeZone &zone)
{
    // An invalid time gives an empty string and leaves its cell blank.
    if (!time.isValid())
        return {};
    return time.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString zoneName(const QTimeZone &zone)
{
    // The zone's id, used for labels and as the default value of the zone field.
    return QString::fromLatin1(zone.id());
}

QString overview(const Overview &data)
{
    // Every link, card and table below filters and converts times through this view.
    const DashboardView &view = data.view;
    const Records::Period &period = view.scope.period;
    // The form asks for the last day included; the site turns it into the URL's until.
    QString body =
        QStringLiteral("<form id=\"period\" method=\"get\" action=\"/\">"
                       "<label>Since <input type=\"date\" name=\"since\" value=\"%1\"></label>"
                       "<label>to <input type=\"date\" name=\"last\" value=\"%2\"></label>"
                       "<label>SKU <input name=\"sku\" size=\"10\" value=\"%3\"></label>"
                       "<label>Station <input name=\"station\" size=\"10\" value=\"%4\"></label>"
                       "<label>Zone <input name=\"tz\" size=\"14\" value=\"%5\"></label>"
                       "<button>Show</button></form>")
            .arg(Records::firstDay(period).toString(Qt::ISODate),
                 Records::lastDay(period).toString(Qt::ISODate),
                 e(view.scope.sku.value_or(QString())), e(view.scope.station.value_or(QString())),
                 e(view.tz.isEmpty() ? zoneName(period.zone) : view.tz));
    // After the form, a line says in words what the page shows.
    body += periodText(view);
    // A totals card: its label, then its value in bold as a link to /units with one result filter.
    auto card = [&](const char *id, const char *label, const QString &value, const char *result) {
        return QStringLiteral("<div class=\"card\">") + QLatin1String(label) +
               QStringLiteral("<b id=\"") + QLatin1String(id) + QStringLiteral("\">") +
               a(view.link(QStringLiteral("/units"),
                           {{QStringLiteral("result"), QLatin1String(result)}}),
                 value) +
               QStringLiteral("</b></div>");
    };
    // Units and runs link to all, the two yields to their failures, and incomplete runs to
    // incomplete.
    body += QStringLiteral("<div class=\"cards\" id=\"totals\">") +
            card("units", "Units tested", QString::number(data.whole.units), "all") +
            card("first-pass-yield", "First-pass yield", percent(data.whole.firstPassYield()),
                 "first-fail") +
            card("final-yield", "Final yield", percent(data.whole.finalYield()), "final-fail") +
            card("runs", "Test runs", QString::number(data.whole.runs), "all") +
            card("incomplete-runs", "Incomplete runs", QString::number(data.whole.incompleteRuns),
                 "incomplete") +
            QStringLiteral("</div>");
    // The daily chart comes first. Its table is folded in a details element and is followed by the
    // CSV link for the day table.
    body +=
        QStringLiteral("<h2>Yield per day</h2>") + DashboardCharts::dailyYield(data.byDay, view) +
        QStringLiteral("<p><small>Under each day: its units tested (a link to them); "
                       "&#8211; and a grey band: no tests that "
                       "day.</small></p><details><summary>Per day as a table</summary>") +
        yieldTable(QStringLiteral("by-day"), QStringLiteral("Day"), QStringLiteral("day"),
                   data.byDay, view) +
        QStringLiteral("</details>") + csvLink(view, QStringLiteral("/"), QStringLiteral("day"));
    // SKU and station tables sit side by side in the flex grid and wrap on a narrow screen.
    body += QStringLiteral("<div class=\"grid\"><section><h2>Per SKU</h2>") +
            yieldTable(QStringLiteral("by-sku"), QStringLiteral("SKU"), QStringLiteral("sku"),
                       data.bySku, view) +
            csvLink(view, QStringLiteral("/"), QStringLiteral("sku")) +
            QStringLiteral("</section><section><h2>Per station</h2>") +
            yieldTable(QStringLiteral("by-station"), QStringLiteral("Station"),
                       QStringLiteral("station"), data.byStation, view) +
            csvLink(view, QStringLiteral("/"), QStringLiteral("station")) +
            QStringLiteral("</section></div>");

    body += QStringLiteral("<h2>Most frequent failures</h2>");
    if (data.pareto.isEmpty()) {
        body += QStringLiteral("<p id=\"pareto\"><small>No failed checks or phases in this "
                               "period.</small></p>");
    } else {
        // Only the first ParetoShown (12) rows go into the chart and the table, and mid keeps a
        // shorter list as it is. With 30 rows the page adds a link, "All 30 failures", to /pareto.
        const QList<Records::ParetoRow> shown = data.pareto.mid(0, ParetoShown);
        body += DashboardCharts::pareto(shown, view) + paretoTable(shown, view);
        if (data.pareto.size() > shown.size())
            body += QStringLiteral("<p><small>") +
                    a(view.link(QStringLiteral("/pareto")),
                      QStringLiteral("All %1 failures").arg(data.pareto.size())) +
                    QStringLiteral("</small></p>");
        // The CSV link asks for the pareto table of this view.
        body += csvLink(view, QStringLiteral("/"), QStringLiteral("pareto"));
    }

    body += QStringLiteral("<h2>Stations</h2>") +
            QStringLiteral("<div class=\"scroll\"><table id=\"stations\"><thead><tr><th>Station"
                           "</th><th>Last record</th><th>Kind</th><th>Unit</th><th>Outcome</th>"
                           "<th>Verdict</th><th>Started</th><th class=\"n\">Age</th>"
                           "<th class=\"n\">Runs in the last hour</th></tr></thead><tbody>");
    for (const Records::StationLine &station : data.stations) {
        const Records::RecordLine &line = station.last;
        // Seconds from the station's last start to the page's now. More than SilentAfterSeconds
        // marks the row silent both by class and by the word after its age.
        const qint64 age = line.started.secsTo(data.now);
        const bool silent = age > SilentAfterSeconds;
        body += QStringLiteral("<tr%1><td>")
                    .arg(silent ? QStringLiteral(" class=\"silent\"") : QString()) +
                a(view.link(QStringLiteral("/"), {{QStringLiteral("station"), line.station}}),
                  e(line.station)) +
                QStringLiteral("</td><td>") + recordLink(line.id, view) +
                QStringLiteral("</td><td>") + e(Records::kindText(line.kind)) +
                QStringLiteral("</td><td>") + unitLink(line.serial, view) +
                QStringLiteral("</td><td>") + e(line.outcomeName) + QStringLiteral("</td>") +
                verdictCell(line.verdict) + QStringLiteral("<td>") +
                e(timeText(line.started, period.zone)) + QStringLiteral("</td><td class=\"n\">") +
                ageText(age) + (silent ? QStringLiteral(" (silent)") : QString()) +
                QStringLiteral("</td><td class=\"n\">") + QString::number(station.runsLastHour) +
                QStringLiteral("</td></tr>");
    }
    // No stations gives one row across all nine columns.
    if (data.stations.isEmpty())
        body += QStringLiteral("<tr><td colspan=\"9\"><small>No records yet.</small></td></tr>");
    // States the silence threshold in whole minutes.
    body += QStringLiteral("</tbody></table></div><p><small>A station is marked silent after "
                           "%1 min without a record.</small></p>")
                .arg(SilentAfterSeconds / 60);

    body += QStringLiteral("<h2>Definitions</h2><ul id=\"definitions\">");
    // Definitions are escaped as plain text.
    for (const QString &definition : DashboardTexts::Definitions)
        body += QStringLiteral("<li>") + e(definition) + QStringLiteral("</li>");
    // Shows when the page was built, in the period's zone and with the zone named.
    body += QStringLiteral("</ul><p class=\"reload\"><small>Updated %1 (%2); this page reloads "
                           "every %3 s.</small></p>")
                .arg(timeText(data.now, period.zone), e(zoneName(period.zone)))
                .arg(RefreshSeconds);
    // The only call with refresh set, so only the overview reloads.
    return page(DashboardTexts::Title, body, &view, true);
}

QString paretoPage(const DashboardView &view, const QList<Records::ParetoRow> &rows)
{
    // Lists every failure row as a table with no chart, under the same period line as the
    // overview.
    QString body = QStringLiteral("<h2>All failures</h2>") + periodText(view);
    if (rows.isEmpty())
        body += QStringLiteral("<p id=\"pareto\"><small>No failed checks or phases in this "
                               "period.</small></p>");
    else
        body +=
            paretoTable(rows, view) + csvLink(view, QStringLiteral("/"), QStringLiteral("pareto"));
    body += QStringLiteral("<nav><p>") +
            a(view.link(QStringLiteral("/")), QStringLiteral("Overview")) +
            QStringLiteral("</p></nav>");
    return page(QStringLiteral("Holvar line: failures"), body, &view);
}

QString units(const DashboardView &view, const QList<Records::UnitLine> &units)
{
    const QTimeZone &zone = view.scope.period.zone;
    // The title follows result: first-fail and final-fail each have their own title, and anything
    // else reads Units tested.
    const QString title = view.result == QLatin1String("first-fail")
                              ? QStringLiteral("Units whose first test failed")
                          : view.result == QLatin1String("final-fail")
                              ? QStringLiteral("Units whose last test failed")
                              : QStringLiteral("Units tested");
    QString table = QStringLiteral("<table id=\"units\"><thead><tr><th>Unit</th><th>SKU</th>"
                                   "<th>First test</th><th>Station</th><th>Verdict</th>"
                                   "<th>Record</th><th>Last test</th><th>Station</th>"
                                   "<th>Verdict</th><th>Record</th><th class=\"n\">Tests</th>"
                                   "</tr></thead><tbody>");
    // A unit's test is pass or fail from a bool, so the same word serves as cell class and text.
    auto test = [&](const Records::UnitLine::Test &t) {
        const QString verdict = t.passed ? QStringLiteral("pass") : QStringLiteral("fail");
        return QStringLiteral("<td>") + e(timeText(t.started, zone)) + QStringLiteral("</td><td>") +
               e(t.station) + QStringLiteral("</td><td class=\"") + verdict +
               QStringLiteral("\">") + verdict + QStringLiteral("</td><td>") +
               recordLink(t.id, view) + QStringLiteral("</td>");
    };
    for (const Records::UnitLine &unit : units)
        table += QStringLiteral("<tr><td>") + unitLink(unit.serial, view) +
                 QStringLiteral("</td><td>") + e(unit.sku) + QStringLiteral("</td>") +
                 test(unit.first) + test(unit.last) + QStringLiteral("<td class=\"n\">") +
                 QString::number(unit.tests) + QStringLiteral("</td></tr>");
    // The count is the number of listed units.
    return drillPage(view, title, units.size(), QStringLiteral("units"), table);
}

QString runs(const DashboardView &view, const QList<Records::RecordLine> &records,
             const QString &what)
{
    // The caller names the list in what, which becomes the heading and the title.
    QString table = QStringLiteral("<table id=\"runs\"><thead><tr><th>Started</th><th>Station"
                                   "</th><th>Kind</th><th>Unit</th><th>SKU</th><th>Outcome</th>"
                                   "<th>Verdict</th><th>Record</th></tr></thead><tbody>");
    for (const Records::RecordLine &line : records)
        table += QStringLiteral("<tr><td>") + e(timeText(line.started, view.scope.period.zone)) +
                 QStringLiteral("</td><td>") + e(line.station) + QStringLiteral("</td><td>") +
                 e(Records::kindText(line.kind)) + QStringLiteral("</td><td>") +
                 unitLink(line.serial, view) + QStringLiteral("</td><td>") + e(line.sku) +
                 QStringLiteral("</td><td>") + e(line.outcomeName) + QStringLiteral("</td>") +
                 verdictCell(line.verdict) + QStringLiteral("<td>") + recordLink(line.id, view) +
                 QStringLiteral("</td></tr>");
    // The count is the number of listed records.
    return drillPage(view, what, records.size(), QStringLiteral("runs"), table);
}

QString unit(const QString &serial, const QList<Records::RecordLine> &records,
             const DashboardView &view)
{
    const QTimeZone &zone = view.scope.period.zone;
    QString body = QStringLiteral("<h2>Unit <span id=\"serial\">") + e(serial) +
                   QStringLiteral("</span></h2>");
    // With no records the page has the heading and a note, but no table.
    if (records.isEmpty())
        return page(QStringLiteral("Unit ") + serial,
                    body + QStringLiteral("<p><small>No records of this unit.</small></p>"), &view);
    // The zone is named in the header because every start time is converted into it.
    QString table = QStringLiteral("<table id=\"history\"><thead><tr><th>Started (") +
                    e(zoneName(zone)) +
                    QStringLiteral(")</th><th>Kind</th><th>Station</th><th>SKU</th><th>Outcome"
                                   "</th><th>Verdict</th><th>Record</th></tr></thead><tbody>");
    // Each row shows its station followed by "#" and the record's sequence number.
    for (const Records::RecordLine &line : records)
        table += QStringLiteral("<tr><td>") + e(timeText(line.started, zone)) +
                 QStringLiteral("</td><td>") + e(Records::kindText(line.kind)) +
                 QStringLiteral("</td><td>") + e(line.station) + QStringLiteral(" #") +
                 QString::number(line.sequence) + QStringLiteral("</td><td>") + e(line.sku) +
                 QStringLiteral("</td><td>") + e(line.outcomeName) + QStringLiteral("</td>") +
                 verdictCell(line.verdict) + QStringLiteral("<td>") + recordLink(line.id, view) +
                 QStringLiteral("</td></tr>");
    body += scroll(table + QStringLiteral("</tbody></table>"));
    return page(QStringLiteral("Unit ") + serial, body, &view);
}

QString record(const Records::Record &r, const DashboardView &view)
{
    const QTimeZone &zone = view.scope.period.zone;
    // The record's fields go into a two-column table, one field to a row.
    QString body = QStringLiteral("<h2>Record <span id=\"record-id\">") + e(r.id) +
                   QStringLiteral("</span></h2><div class=\"scroll\"><table id=\"fields\">");
    // field appends a row to body. Name and value go in as markup, so each call escapes its own
    // value.
    auto field = [&](const QString &name, const QString &value) {
        body += QStringLiteral("<tr><th>") + name + QStringLiteral("</th><td>") + value +
                QStringLiteral("</td></tr>");
    };
    // Appended to the Started and Ended labels to name the zone of their times.
    const QString zoneText = QStringLiteral(" (") + e(zoneName(zone)) + u')';
    field(QStringLiteral("Kind"), e(Records::kindText(r.kind)));
    field(QStringLiteral("Station"),
          e(r.station) + QStringLiteral(" #") + QString::number(r.sequence));
    field(QStringLiteral("Unit"), unitLink(r.serial, view));
    field(QStringLiteral("SKU"), e(r.sku));
    field(QStringLiteral("Operator"), e(r.operatorName));
    field(QStringLiteral("Tool"), e(r.tool + u' ' + r.toolVersion));
    // The Retry of row appears only when the record retries another, and it links to that record.
    if (!r.retryOf.isEmpty())
        field(QStringLiteral("Retry of"), recordLink(r.retryOf, view));
    // Trimmed, so a missing device leaves no trailing space.
    field(QStringLiteral("Port"), e((r.port + u' ' + r.device).trimmed()));
    field(QStringLiteral("Module"), e(r.identification));
    // The start appears in the view's zone, then in UTC and with the station's own offset, so
    // times can be checked against the station.
    field(QStringLiteral("Started") + zoneText,
          e(timeText(r.started, zone)) + QStringLiteral(" <small>UTC ") +
              e(Records::utcText(r.started)) + QStringLiteral(", station's offset ") +
              e(Records::offsetText(r.utcOffsetSeconds)) + QStringLiteral("</small>"));
    field(QStringLiteral("Ended") + zoneText, e(timeText(r.ended, zone)));
    // A negative duration leaves the cell blank.
    field(QStringLiteral("Duration"),
          r.durationMs < 0 ? QString() : QStringLiteral("%1 ms").arg(r.durationMs));
    field(QStringLiteral("Outcome"), e(Records::outcomeText(r.outcome)));
    field(QStringLiteral("Verdict"),
          QStringLiteral("<span class=\"%1\">%2</span>")
              .arg(verdictClass(r.verdict), e(Records::verdictText(r.verdict))));
    // The Error row appears only when the record has an error.
    if (!r.error.isEmpty())
        field(QStringLiteral("Error"), e(r.error));
    body += QStringLiteral("</table></div>");

    // Each input section appears only when the record has entries of that kind.
    if (!r.inputs.isEmpty()) {
        QString table = QStringLiteral("<table id=\"inputs\"><thead><tr><th>Role</th>"
                                       "<th>File</th><th class=\"n\">Bytes</th><th>SHA-256</th>"
                                       "</tr></thead><tbody>");
        // A negative size shows "could not be read" instead of a number.
        for (const Records::InputFile &input : r.inputs)
            table += QStringLiteral("<tr><td>") + e(input.role) + QStringLiteral("</td><td>") +
                     e(input.name) + QStringLiteral("</td><td class=\"n\">") +
                     (input.size < 0 ? QStringLiteral("could not be read")
                                     : QString::number(input.size)) +
                     QStringLiteral("</td><td><small>") + e(input.sha256) +
                     QStringLiteral("</small></td></tr>");
        body +=
            QStringLiteral("<h2>Inputs</h2>") + scroll(table + QStringLiteral("</tbody></table>"));
    }
    if (!r.checks.isEmpty()) {
        QString table = QStringLiteral("<table id=\"checks\"><thead><tr><th>Command</th>"
                                       "<th>Context</th><th>Address</th><th>Expected</th>"
                                       "<th>Read</th><th>Outcome</th></tr></thead><tbody>");
        // Only the outcomes pass and fail get a colour class; any other outcome shows uncoloured.
        for (const Records::Check &check : r.checks)
            table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                                    "<td class=\"%6\">%7</td></tr>")
                         .arg(e(check.command), e(check.context), e(check.address),
                              e(check.expected), e(check.read),
                              check.outcome == QLatin1String("pass")   ? QStringLiteral("pass")
                              : check.outcome == QLatin1String("fail") ? QStringLiteral("fail")
                                                                       : QString(),
                              e(check.outcome));
        body +=
            QStringLiteral("<h2>Checks</h2>") + scroll(table + QStringLiteral("</tbody></table>"));
    }
    if (!r.phases.isEmpty()) {
        QString table = QStringLiteral("<table id=\"phases\"><thead><tr><th>Phase</th>"
                                       "<th>Outcome</th><th class=\"n\">Checks</th><th class=\"n\">"
                                       "Words</th><th>First failing address</th></tr></thead>"
                                       "<tbody>");
        // Phase counts are numbers, and the name, outcome and first failing address are escaped.
        for (const Records::Phase &phase : r.phases)
            table += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"n\">%3</td>"
                                    "<td class=\"n\">%4</td><td>%5</td></tr>")
                         .arg(e(phase.name), e(phase.outcome), QString::number(phase.checks),
                              QString::number(phase.words), e(phase.firstFailingAddress));
        body +=
            QStringLiteral("<h2>Phases</h2>") + scroll(table + QStringLiteral("</tbody></table>"));
    }
    // The log is escaped inside pre. The stylesheet wraps long lines there, so the log stays
    // within the page width.
    body += QStringLiteral("<h2>Log</h2><pre id=\"log\">") + e(r.log) + QStringLiteral("</pre>");
    return page(QStringLiteral("Record ") + r.id, body, &view);
}

QString error(int status, const QString &message)
{
    // No view is passed, so the home link and search form carry no zone. The status goes into the
    // title and the heading.
    return page(QStringLiteral("Holvar line: %1").arg(status),
                QStringLiteral("<h2>%1</h2><p id=\"error\">").arg(status) + e(message) +
                    QStringLiteral("</p>"));
}

} // namespace DashboardPages

} // namespace Holvar
