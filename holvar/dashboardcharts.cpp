/*
 * Draws the dashboard's charts as SVG strings built by string formatting. dailyYield indexes the
 * yield rows by ISO day, walks every day of the view's period and sizes each day's slot from the
 * number of days. It then emits gridlines, a pair of bars, a unit count and a date label for each
 * day, each mark linked through the view to a /units drill-down. pareto scales each failure row's
 * bar against the first row's count. paretoLabel and paretoLink turn a row into its caption and
 * its drill-down link, and the page tables reuse that link.
 */
#include "holvar/dashboardcharts.h"

#include <QHash>
#include <algorithm>

namespace Holvar {

namespace DashboardCharts {

namespace {
// Bar colours. FailColour also marks a yield bar that rounds to zero height, and EmptyColour fills
// the band of a day without tests.
const QString FirstPassColour = QStringLiteral("#3b6fb6");
const QString FinalColour = QStringLiteral("#3f9a5a");
const QString FailColour = QStringLiteral("#c0483b");
const QString EmptyColour = QStringLiteral("#eeeeee");

// Escapes text for SVG text and attribute values; every link and every record text goes through it
// before it enters the markup.
QString e(const QString &text)
{
    return text.toHtmlEscaped();
}

// A fraction as a percentage with one decimal: 0.9234 gives "92.3 %".
QString percent(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 1) + QStringLiteral(" %");
}

// Shorthand for writing integer coordinates and counts into the markup.
QString n(qint64 value)
{
    return QString::number(value);
}

// An SVG that keeps its drawn size on a wide screen and shrinks with a narrow one.
QString svgStart(int width, int height, const QString &title)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" role=\"img\""
                          " viewBox=\"0 0 %1 %2\" style=\"max-width:%1px\"><title>%3</title>")
        .arg(n(width), n(height), title);
}
} // namespace

// A phase row is labelled by its phase name; any other kind by its context and address, joined by
// a space.
QString paretoLabel(const Records::ParetoRow &row)
{
    if (row.kind == Records::ParetoRow::Kind::Phase)
        return QStringLiteral("phase %1").arg(row.phase);
    return QStringLiteral("%1 %2").arg(row.context, row.address);
}

// A phase row filters /units by phase; any other row filters by both context and address, so the
// drill-down lists only that check.
QString paretoLink(const Records::ParetoRow &row, const DashboardView &view)
{
    if (row.kind == Records::ParetoRow::Kind::Phase)
        return view.link(QStringLiteral("/units"), {{QStringLiteral("phase"), row.phase}});
    return view.link(QStringLiteral("/units"), {{QStringLiteral("context"), row.context},
                                                {QStringLiteral("address"), row.address}});
}

QString dailyYield(const QList<Records::YieldRow> &days, const DashboardView &view)
{
    // Days are looked up by ISO date. A day missing from the rows gets a default-constructed row
    // from value(), which the units test below treats as a day without bars.
    QHash<QString, Records::YieldRow> byDay;
    for (const Records::YieldRow &row : days)
        byDay.insert(row.key, row);
    const QDate first = Records::firstDay(view.scope.period);
    // Counts the days with both ends included, and at least 1 even when the last day comes before
    // the first.
    const int count =
        int(std::max<qint64>(1, first.daysTo(Records::lastDay(view.scope.period)) + 1));
    // Margins in px: 44 on the left for the percent labels, 16 on top, and 58 at the bottom for
    // dates, counts and the legend.
    const int left = 44, top = 16, plotHeight = 160, bottom = 58;
    // 720 px shared among the days, held between 8 and 60. Thirty days give 24 px and a width of
    // 44 + 720 + 10 = 774; 90 days give 8 px; one day gives 60 px and a width of 114.
    const int slot = std::clamp(720 / count, 8, 60);
    const int width = left + slot * count + 10;
    const int height = top + plotHeight + bottom;
    const int base = top + plotHeight;
    QString svg = svgStart(width, height, QStringLiteral("First-pass and final yield per day"));
    // Gridlines at 0, 25, 50, 75 and 100 %; at 25 %, y = 176 - 160 * 25 / 100 = 136.
    for (int p = 0; p <= 100; p += 25) {
        const int y = base - plotHeight * p / 100;
        svg += QStringLiteral("<line x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%3\" stroke=\"#ddd\"/>"
                              "<text x=\"%4\" y=\"%5\" font-size=\"11\" text-anchor=\"end\">%6 "
                              "%</text>")
                   .arg(n(left), n(width - 10), n(y), n(left - 6), n(y + 4), n(p));
    }
    // Labels on every day when they fit, else on every n-th; the counts likewise.
    const int labelEvery = std::max(1, 44 / slot);
    // With 24 px slots both steps are 1. With 8 px slots the dates go on every 5th day and the
    // counts on every 3rd.
    const int countEvery = std::max(1, 26 / slot);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(i);
        const QString key = day.toString(Qt::ISODate);
        const int x = left + i * slot;
        // Two bars share the slot inside 3 px margins: a 24 px slot gives bars (24 - 6) / 2 = 9 px
        // wide, and an 8 px slot gives the 2 px minimum.
        const int bar = std::max(2, (slot - 6) / 2);
        const Records::YieldRow row = byDay.value(key);
        // Links this day's units with one result filter: since is the day and until is the next
        // day.
        auto dayLink = [&](const QString &result) {
            return view.link(QStringLiteral("/units"),
                             {{QStringLiteral("since"), key},
                              {QStringLiteral("until"), day.addDays(1).toString(Qt::ISODate)},
                              {QStringLiteral("result"), result}});
        };
        // Only a day with tested units gets bars, and only then are both yields dereferenced.
        if (row.units > 0) {
            // Describes the two bars so that one loop can draw both. colour refers to the file's
            // constant colours.
            const struct
            {
                double value;
                const QString &colour;
                const char *name;
                const char *result;
            } bars[] = {{*row.firstPassYield(), FirstPassColour, "first-pass yield", "first-fail"},
                        {*row.finalYield(), FinalColour, "final yield", "final-fail"}};
            for (int b = 0; b < 2; ++b) {
                // A day at 0 % still shows a sliver in the failure's colour.
                const int h = int(plotHeight * bars[b].value + 0.5);
                // Rounds to the nearest pixel: 0.875 gives 140.5, which truncates to 140. A yield
                // below about 0.3 % rounds to 0 and is drawn 2 px tall in FailColour.
                svg += QStringLiteral("<a href=\"%1\"><rect class=\"day-bar\" x=\"%2\" y=\"%3\" "
                                      "width=\"%4\" height=\"%5\" fill=\"%6\"><title>%7: %8 %9 of "
                                      "%10 units</title></rect></a>")
                           .arg(e(dayLink(QLatin1String(bars[b].result))), n(x + 3 + b * bar),
                                n(base - std::max(h, 2)), n(bar), n(std::max(h, 2)),
                                h > 0 ? bars[b].colour : FailColour, key,
                                QLatin1String(bars[b].name), percent(bars[b].value), n(row.units));
            }
            // The count under the day links to all of its units, 28 px below the baseline.
            if (i % countEvery == 0)
                svg += QStringLiteral("<a href=\"%1\"><text class=\"day-units\" x=\"%2\" y=\"%3\" "
                                      "font-size=\"10\" text-anchor=\"middle\">%4</text></a>")
                           .arg(e(dayLink(QStringLiteral("all"))), n(x + slot / 2), n(base + 28),
                                n(row.units));
        } else {
            // No unit tested that day: a grey band and a dash, never a bar.
            svg += QStringLiteral("<rect class=\"day-empty\" x=\"%1\" y=\"%2\" width=\"%3\" "
                                  "height=\"%4\" fill=\"%5\"><title>%6: no units tested</title>"
                                  "</rect><text class=\"day-units\" x=\"%7\" y=\"%8\" "
                                  "font-size=\"10\" fill=\"#999\" text-anchor=\"middle\">&#8211;"
                                  "</text>")
                       .arg(n(x + 3), n(top), n(std::max(2, slot - 6)), n(plotHeight), EmptyColour,
                            key, n(x + slot / 2), n(base + 28));
        }
        // Date labels read MM-dd and sit 14 px under the baseline, centred in the slot.
        if (i % labelEvery == 0)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" "
                                  "text-anchor=\"middle\">%3</text>")
                       .arg(n(x + slot / 2), n(base + 14), day.toString(QStringLiteral("MM-dd")));
    }
    // The legend sits 50 px under the baseline, inside the 58 px bottom margin. Its second entry
    // starts 130 px to the right.
    const int legend = base + 50;
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%3\"/>"
                          "<text x=\"%4\" y=\"%5\" font-size=\"12\">first-pass yield</text>"
                          "<rect x=\"%6\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%7\"/>"
                          "<text x=\"%8\" y=\"%5\" font-size=\"12\">final yield</text></svg>")
               .arg(n(left), n(legend - 9), FirstPassColour, n(left + 14), n(legend), n(left + 130),
                    FinalColour, n(left + 144));
    return svg;
}

// Empty rows give an empty string, so the caller shows its own text instead of an empty chart.
QString pareto(const QList<Records::ParetoRow> &rows, const DashboardView &view)
{
    if (rows.isEmpty())
        return {};
    const int labelWidth = 170, barWidth = 420, rowHeight = 22;
    // Bars are scaled against the first row, so the rows must come longest first. The divisor is
    // kept at 1 or more, so a zero count cannot divide by zero.
    const qint64 most = rows.first().failures;
    const int height = rowHeight * int(rows.size()) + 8;
    QString svg =
        svgStart(labelWidth + barWidth + 60, height, QStringLiteral("Most frequent failures"));
    for (int i = 0; i < rows.size(); ++i) {
        const Records::ParetoRow &row = rows[i];
        const int y = 4 + i * rowHeight;
        // Lengths are proportional and at least 2 px: with 40 failures on the first row, a row of
        // 10 gets 420 * 10 / 40 = 105 px.
        const int length =
            int(std::max<qint64>(2, barWidth * row.failures / std::max<qint64>(1, most)));
        // One pass of arg(): a record's text holding "%1" stays as it is.
        svg += QStringLiteral("<a href=\"%1\"><text x=\"%2\" y=\"%3\" font-size=\"12\" "
                              "text-anchor=\"end\">%4</text><rect x=\"%5\" y=\"%6\" width=\"%7\" "
                              "height=\"16\" fill=\"%8\"/><text x=\"%9\" y=\"%3\" "
                              "font-size=\"12\">")
                   .arg(e(paretoLink(row, view)), n(labelWidth - 8), n(y + 13), e(paretoLabel(row)),
                        n(labelWidth), n(y), n(length), FailColour, n(labelWidth + length + 6)) +
               n(row.failures) + QStringLiteral("</text></a>");
    }
    // Closes the svg opened by svgStart.
    return svg + QStringLiteral("</svg>");
}

} // namespace DashboardCharts

} // namespace Holvar
