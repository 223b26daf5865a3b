#include "holvar/dashboardpages.h"

#include "holvar/dashboardcharts.h"
#include "holvar/dashboardtexts.h"

#include <QUrl>

namespace Holvar {

namespace DashboardPages {

namespace {
// The page refreshes itself: the line goes on while the supervisor watches.
constexpr int RefreshSeconds = 30;
// Failures the overview shows; the API gives them all.
constexpr int ParetoShown = 12;

const QString Style = QStringLiteral(
    "body{font-family:'Liberation Sans',Arial,sans-serif;margin:0 24px 24px;color:#222}"
    "header{display:flex;flex-wrap:wrap;gap:16px;align-items:center;border-bottom:1px solid "
    "#ccc;padding:8px 0}h1{font-size:20px;margin:0 16px 0 0}h1 a{color:inherit;"
    "text-decoration:none}h2{font-size:16px;margin:20px 0 6px}"
    "table{border-collapse:collapse;font-size:13px}th,td{padding:3px 10px;text-align:left;"
    "border-bottom:1px solid #e4e4e4}td.n,th.n{text-align:right}"
    ".cards{display:flex;gap:12px;flex-wrap:wrap;margin-top:12px}.card{border:1px solid #ccc;"
    "border-radius:6px;padding:8px 14px;min-width:120px}.card b{display:block;font-size:22px}"
    ".pass{color:#2d7a45}.fail{color:#b03a2e}.grid{display:flex;gap:32px;flex-wrap:wrap}"
    "pre{background:#f6f6f6;padding:8px;white-space:pre-wrap;font-size:12px}"
    "dl dt{font-weight:bold}form{margin:0}small{color:#666}");

QString e(const QString &text)
{
    return text.toHtmlEscaped();
}

QString percent(const std::optional<double> &fraction)
{
    if (!fraction)
        return QStringLiteral("&ndash;");
    return QString::number(*fraction * 100.0, 'f', 1) + QStringLiteral("&nbsp;%");
}

QString page(const QString &title, const QString &body, bool refresh = false)
{
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width\">");
    if (refresh)
        html += QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(RefreshSeconds);
    html += QStringLiteral("<title>") + e(title) + QStringLiteral("</title><style>") + Style +
            QStringLiteral("</style></head><body><header><h1><a href=\"/\">Holvar line</a></h1>"
                           "<form method=\"get\" action=\"/units\"><label>Unit "
                           "<input name=\"serial\" size=\"16\"></label> <button>History</button>"
                           "</form></header>");
    return html + body + QStringLiteral("</body></html>");
}

QString verdictCell(Records::Verdict verdict)
{
    const QString text = Records::verdictText(verdict);
    const char *cls = verdict == Records::Verdict::Pass   ? "pass"
                      : verdict == Records::Verdict::Fail ? "fail"
                                                          : "";
    return QStringLiteral("<td class=\"%1\">%2</td>").arg(QLatin1String(cls), e(text));
}

QString yieldTable(const QString &id, const QString &keyName, const QList<Records::YieldRow> &rows)
{
    QString html = QStringLiteral("<table id=\"%1\"><thead><tr><th>%2</th><th class=\"n\">Units"
                                  "</th><th class=\"n\">First-pass yield</th><th class=\"n\">"
                                  "Final yield</th><th class=\"n\">Runs</th></tr></thead><tbody>")
                       .arg(id, keyName);
    for (const Records::YieldRow &row : rows)
        html += QStringLiteral("<tr><td>") +
                (row.key.isEmpty() ? QStringLiteral("<small>(none)</small>") : e(row.key)) +
                QStringLiteral("</td><td class=\"n\">%1</td><td class=\"n\">%2</td>"
                               "<td class=\"n\">%3</td><td class=\"n\">%4</td></tr>")
                    .arg(QString::number(row.units), percent(row.firstPassYield()),
                         percent(row.finalYield()), QString::number(row.runs));
    if (rows.isEmpty())
        html += QStringLiteral("<tr><td colspan=\"5\"><small>No tests in this period.</small>"
                               "</td></tr>");
    return html + QStringLiteral("</tbody></table>");
}

QString recordLink(const QString &id)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(e(recordPath(id)), e(id.left(8)));
}

QString unitLink(const QString &serial)
{
    if (serial.isEmpty())
        return QStringLiteral("<small>(no serial)</small>");
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(e(unitPath(serial)), e(serial));
}
} // namespace

QString unitPath(const QString &serial)
{
    return QStringLiteral("/units/") + QString::fromLatin1(QUrl::toPercentEncoding(serial));
}

QString recordPath(const QString &id)
{
    return QStringLiteral("/records/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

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

QString overview(const Overview &data)
{
    const QDate first = data.period.since.date();
    const QDate last = data.period.until.date();
    QString body =
        QStringLiteral("<form id=\"period\" method=\"get\" action=\"/\" style=\"margin-top:10px\">"
                       "<label>Since <input type=\"date\" name=\"since\" value=\"%1\"></label> "
                       "<label>until <input type=\"date\" name=\"until\" value=\"%2\"></label> "
                       "<button>Show</button> <small>UTC days, until exclusive</small></form>")
            .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    body +=
        QStringLiteral(
            "<div class=\"cards\" id=\"totals\"><div class=\"card\">Units tested<b id=\"units\">"
            "%1</b></div><div class=\"card\">First-pass yield<b id=\"first-pass-yield\">%2</b>"
            "</div><div class=\"card\">Final yield<b id=\"final-yield\">%3</b></div>"
            "<div class=\"card\">Test runs<b id=\"runs\">%4</b></div></div>")
            .arg(QString::number(data.whole.units), percent(data.whole.firstPassYield()),
                 percent(data.whole.finalYield()), QString::number(data.whole.runs));
    body += QStringLiteral("<h2>Yield per day</h2>") +
            DashboardCharts::dailyYield(data.byDay, first, last);
    body += QStringLiteral("<div class=\"grid\"><section><h2>Per SKU</h2>") +
            yieldTable(QStringLiteral("by-sku"), QStringLiteral("SKU"), data.bySku) +
            QStringLiteral("</section><section><h2>Per station</h2>") +
            yieldTable(QStringLiteral("by-station"), QStringLiteral("Station"), data.byStation) +
            QStringLiteral("</section></div>");

    body += QStringLiteral("<h2>Most frequent failures</h2>");
    if (data.pareto.isEmpty()) {
        body += QStringLiteral("<p id=\"pareto\"><small>No failed checks or phases in this "
                               "period.</small></p>");
    } else {
        const QList<Records::ParetoRow> shown = data.pareto.mid(0, ParetoShown);
        body += DashboardCharts::pareto(shown);
        body += QStringLiteral("<table id=\"pareto\"><thead><tr><th>Kind</th><th>Context</th>"
                               "<th>Address</th><th>Phase</th><th class=\"n\">Failures</th></tr>"
                               "</thead><tbody>");
        for (const Records::ParetoRow &row : shown)
            body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>"
                                   "<td class=\"n\">%5</td></tr>")
                        .arg(Records::paretoKindText(row.kind), e(row.context), e(row.address),
                             e(row.phase), QString::number(row.failures));
        body += QStringLiteral("</tbody></table>");
        if (data.pareto.size() > shown.size())
            body += QStringLiteral("<p><small>%1 more in /api/pareto.</small></p>")
                        .arg(data.pareto.size() - shown.size());
    }

    body += QStringLiteral("<h2>Stations</h2><table id=\"stations\"><thead><tr><th>Station</th>"
                           "<th>Last record</th><th>Kind</th><th>Unit</th><th>Verdict</th>"
                           "<th>Started (UTC)</th><th class=\"n\">Age</th></tr></thead><tbody>");
    for (const Records::RecordLine &line : data.stations)
        body += QStringLiteral("<tr><td>") + e(line.station) + QStringLiteral("</td><td>") +
                recordLink(line.id) + QStringLiteral("</td><td>") +
                e(Records::kindText(line.kind)) + QStringLiteral("</td><td>") +
                unitLink(line.serial) + QStringLiteral("</td>") + verdictCell(line.verdict) +
                QStringLiteral("<td>") + e(Records::utcText(line.started)) +
                QStringLiteral("</td><td class=\"n\">") + ageText(line.started.secsTo(data.now)) +
                QStringLiteral("</td></tr>");
    if (data.stations.isEmpty())
        body += QStringLiteral("<tr><td colspan=\"7\"><small>No records yet.</small></td></tr>");
    body += QStringLiteral("</tbody></table>");

    body += QStringLiteral("<h2>Definitions</h2><ul id=\"definitions\">");
    for (const QString &definition : DashboardTexts::Definitions)
        body += QStringLiteral("<li>") + e(definition) + QStringLiteral("</li>");
    body += QStringLiteral("</ul><p><small>Updated %1 UTC; this page refreshes every %2 s."
                           "</small></p>")
                .arg(data.now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(RefreshSeconds);
    return page(DashboardTexts::Title, body, true);
}

QString unit(const QString &serial, const QList<Records::RecordLine> &records)
{
    QString body = QStringLiteral("<h2>Unit <span id=\"serial\">") + e(serial) +
                   QStringLiteral("</span></h2>");
    if (records.isEmpty())
        return page(QStringLiteral("Unit ") + serial,
                    body + QStringLiteral("<p><small>No records of this unit.</small></p>"));
    body += QStringLiteral("<table id=\"history\"><thead><tr><th>Started (UTC)</th><th>Kind</th>"
                           "<th>Station</th><th>SKU</th><th>Outcome</th><th>Verdict</th>"
                           "<th>Record</th></tr></thead><tbody>");
    for (const Records::RecordLine &line : records)
        body += QStringLiteral("<tr><td>") + e(Records::utcText(line.started)) +
                QStringLiteral("</td><td>") + e(Records::kindText(line.kind)) +
                QStringLiteral("</td><td>") + e(line.station) + QStringLiteral(" #") +
                QString::number(line.sequence) + QStringLiteral("</td><td>") + e(line.sku) +
                QStringLiteral("</td><td>") + e(Records::outcomeText(line.outcome)) +
                QStringLiteral("</td>") + verdictCell(line.verdict) + QStringLiteral("<td>") +
                recordLink(line.id) + QStringLiteral("</td></tr>");
    body += QStringLiteral("</tbody></table>");
    return page(QStringLiteral("Unit ") + serial, body);
}

QString record(const Records::Record &r)
{
    QString body = QStringLiteral("<h2>Record <span id=\"record-id\">") + e(r.id) +
                   QStringLiteral("</span></h2><table id=\"fields\">");
    auto field = [&](const char *name, const QString &value) {
        body += QStringLiteral("<tr><th>") + QLatin1String(name) + QStringLiteral("</th><td>") +
                value + QStringLiteral("</td></tr>");
    };
    field("Kind", e(Records::kindText(r.kind)));
    field("Station", e(r.station) + QStringLiteral(" #") + QString::number(r.sequence));
    field("Unit", unitLink(r.serial));
    field("SKU", e(r.sku));
    field("Operator", e(r.operatorName));
    field("Tool", e(r.tool + u' ' + r.toolVersion));
    if (!r.retryOf.isEmpty())
        field("Retry of", recordLink(r.retryOf));
    field("Port", e((r.port + u' ' + r.device).trimmed()));
    field("Module", e(r.identification));
    field("Started (UTC)",
          e(Records::utcText(r.started)) + QStringLiteral(" <small>local offset ") +
              e(Records::offsetText(r.utcOffsetSeconds)) + QStringLiteral("</small>"));
    field("Ended (UTC)", e(Records::utcText(r.ended)));
    field("Duration", r.durationMs < 0 ? QString() : QStringLiteral("%1 ms").arg(r.durationMs));
    field("Outcome", e(Records::outcomeText(r.outcome)));
    field("Verdict", QStringLiteral("<span class=\"%1\">%2</span>")
                         .arg(r.verdict == Records::Verdict::Pass   ? QStringLiteral("pass")
                              : r.verdict == Records::Verdict::Fail ? QStringLiteral("fail")
                                                                    : QString(),
                              e(Records::verdictText(r.verdict))));
    if (!r.error.isEmpty())
        field("Error", e(r.error));
    body += QStringLiteral("</table>");

    if (!r.inputs.isEmpty()) {
        body += QStringLiteral("<h2>Inputs</h2><table id=\"inputs\"><thead><tr><th>Role</th>"
                               "<th>File</th><th class=\"n\">Bytes</th><th>SHA-256</th></tr>"
                               "</thead><tbody>");
        for (const Records::InputFile &input : r.inputs)
            body += QStringLiteral("<tr><td>") + e(input.role) + QStringLiteral("</td><td>") +
                    e(input.name) + QStringLiteral("</td><td class=\"n\">") +
                    (input.size < 0 ? QStringLiteral("could not be read")
                                    : QString::number(input.size)) +
                    QStringLiteral("</td><td><small>") + e(input.sha256) +
                    QStringLiteral("</small></td></tr>");
        body += QStringLiteral("</tbody></table>");
    }
    if (!r.checks.isEmpty()) {
        body += QStringLiteral("<h2>Checks</h2><table id=\"checks\"><thead><tr><th>Command</th>"
                               "<th>Context</th><th>Address</th><th>Expected</th><th>Read</th>"
                               "<th>Outcome</th></tr></thead><tbody>");
        for (const Records::Check &check : r.checks)
            body += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                                   "<td class=\"%6\">%7</td></tr>")
                        .arg(e(check.command), e(check.context), e(check.address),
                             e(check.expected), e(check.read),
                             check.outcome == QLatin1String("pass")   ? QStringLiteral("pass")
                             : check.outcome == QLatin1String("fail") ? QStringLiteral("fail")
                                                                      : QString(),
                             e(check.outcome));
        body += QStringLiteral("</tbody></table>");
    }
    if (!r.phases.isEmpty()) {
        body += QStringLiteral("<h2>Phases</h2><table id=\"phases\"><thead><tr><th>Phase</th>"
                               "<th>Outcome</th><th class=\"n\">Checks</th><th class=\"n\">Words"
                               "</th><th>First failing address</th></tr></thead><tbody>");
        for (const Records::Phase &phase : r.phases)
            body += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"n\">%3</td>"
                                   "<td class=\"n\">%4</td><td>%5</td></tr>")
                        .arg(e(phase.name), e(phase.outcome), QString::number(phase.checks),
                             QString::number(phase.words), e(phase.firstFailingAddress));
        body += QStringLiteral("</tbody></table>");
    }
    body += QStringLiteral("<h2>Log</h2><pre id=\"log\">") + e(r.log) + QStringLiteral("</pre>");
    return page(QStringLiteral("Record ") + r.id, body);
}

QString error(int status, const QString &message)
{
    return page(QStringLiteral("Holvar line: %1").arg(status),
                QStringLiteral("<h2>%1</h2><p id=\"error\">").arg(status) + e(message) +
                    QStringLiteral("</p>"));
}

} // namespace DashboardPages

} // namespace Holvar
