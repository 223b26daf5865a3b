#include "holvar/dashboardcharts.h"

#include <QHash>
#include <algorithm>

namespace Holvar {

namespace DashboardCharts {

namespace {
const QString FirstPassColour = QStringLiteral("#3b6fb6");
const QString FinalColour = QStringLiteral("#3f9a5a");
const QString FailColour = QStringLiteral("#c0483b");

QString e(const QString &text)
{
    return text.toHtmlEscaped();
}

QString percent(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 1) + QStringLiteral(" %");
}
} // namespace

QString paretoLabel(const Records::ParetoRow &row)
{
    if (row.kind == Records::ParetoRow::Kind::Phase)
        return QStringLiteral("phase %1").arg(row.phase);
    return QStringLiteral("%1 %2").arg(row.context, row.address);
}

QString dailyYield(const QList<Records::YieldRow> &days, const QDate &first, const QDate &last)
{
    QHash<QString, Records::YieldRow> byDay;
    for (const Records::YieldRow &row : days)
        byDay.insert(row.key, row);
    const int count = std::max<qint64>(1, first.daysTo(last));
    const int left = 44, top = 16, plotHeight = 160, bottom = 40;
    const int slot = std::clamp(720 / count, 6, 60);
    const int width = left + slot * count + 10;
    const int height = top + plotHeight + bottom;
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" "
                                 "role=\"img\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
                                 "<title>First-pass and final yield per day</title>")
                      .arg(width)
                      .arg(height);
    for (int p = 0; p <= 100; p += 25) {
        const int y = top + plotHeight - plotHeight * p / 100;
        svg += QStringLiteral("<line x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%3\" stroke=\"#ddd\"/>"
                              "<text x=\"%4\" y=\"%5\" font-size=\"11\" text-anchor=\"end\">%6 "
                              "%</text>")
                   .arg(left)
                   .arg(width - 10)
                   .arg(y)
                   .arg(left - 6)
                   .arg(y + 4)
                   .arg(p);
    }
    // Labels on every day when they fit, else on every n-th.
    const int labelEvery = std::max(1, 44 / slot);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(i);
        const QString key = day.toString(Qt::ISODate);
        const int x = left + i * slot;
        const int bar = std::max(2, (slot - 6) / 2);
        if (byDay.contains(key) && byDay[key].units > 0) {
            const Records::YieldRow &row = byDay[key];
            const struct
            {
                double value;
                const QString &colour;
                const char *name;
            } bars[] = {{*row.firstPassYield(), FirstPassColour, "first-pass yield"},
                        {*row.finalYield(), FinalColour, "final yield"}};
            for (int b = 0; b < 2; ++b) {
                const int h = int(plotHeight * bars[b].value + 0.5);
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                      "fill=\"%5\"><title>%6: %7 %8 of %9 units</title></rect>")
                           .arg(x + 3 + b * bar)
                           .arg(top + plotHeight - h)
                           .arg(bar)
                           .arg(h)
                           .arg(bars[b].colour, key, QLatin1String(bars[b].name),
                                percent(bars[b].value))
                           .arg(row.units);
            }
        }
        if (i % labelEvery == 0)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" "
                                  "text-anchor=\"middle\">%3</text>")
                       .arg(x + slot / 2)
                       .arg(top + plotHeight + 16)
                       .arg(day.toString(QStringLiteral("MM-dd")));
    }
    const int legend = top + plotHeight + 34;
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%3\"/>"
                          "<text x=\"%4\" y=\"%5\" font-size=\"12\">first-pass yield</text>"
                          "<rect x=\"%6\" y=\"%2\" width=\"10\" height=\"10\" fill=\"%7\"/>"
                          "<text x=\"%8\" y=\"%5\" font-size=\"12\">final yield</text></svg>")
               .arg(left)
               .arg(legend - 9)
               .arg(FirstPassColour)
               .arg(left + 14)
               .arg(legend)
               .arg(left + 130)
               .arg(FinalColour)
               .arg(left + 144);
    return svg;
}

QString pareto(const QList<Records::ParetoRow> &rows)
{
    if (rows.isEmpty())
        return {};
    const int labelWidth = 170, barWidth = 420, rowHeight = 22;
    const qint64 most = rows.first().failures;
    const int height = rowHeight * int(rows.size()) + 8;
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" "
                                 "role=\"img\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
                                 "<title>Most frequent failures</title>")
                      .arg(labelWidth + barWidth + 60)
                      .arg(height);
    for (int i = 0; i < rows.size(); ++i) {
        const Records::ParetoRow &row = rows[i];
        const int y = 4 + i * rowHeight;
        const int length = std::max<qint64>(2, barWidth * row.failures / std::max<qint64>(1, most));
        // One pass of arg(): a record's text holding "%1" stays as it is.
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"12\" text-anchor=\"end\">%3"
                              "</text><rect x=\"%4\" y=\"%5\" width=\"%6\" height=\"16\" "
                              "fill=\"%7\"/><text x=\"%8\" y=\"%2\" font-size=\"12\">%9</text>")
                   .arg(QString::number(labelWidth - 8), QString::number(y + 13),
                        e(paretoLabel(row)), QString::number(labelWidth), QString::number(y),
                        QString::number(length), FailColour,
                        QString::number(labelWidth + length + 6), QString::number(row.failures));
    }
    return svg + QStringLiteral("</svg>");
}

} // namespace DashboardCharts

} // namespace Holvar
