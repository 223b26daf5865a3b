/*
 * Turns the dashboard's yield, failure, unit and run lists into CSV text. Each function writes a
 * header line with csvLine, then one csvLine per row. Record text goes through csvText, counts
 * through QString::number, fractions through fraction, and timestamps through time in the caller's
 * zone. Each header lists its columns in the same order as the values in its rows, so a column
 * added to one must be added to the other at the same place.
 */
#include "holvar/dashboardcsv.h"

#include "records/recordexport.h"

namespace Holvar::DashboardCsv {

namespace {
using Records::csvLine;
using Records::csvText;

// Four decimals of the raw fraction, so 0.9234 stays 0.9234 rather than becoming a percent. A
// missing yield gives an empty cell, not 0.
QString fraction(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'f', 4) : QString();
}

// Moves the timestamp into the requested zone before writing it as ISO 8601 with milliseconds, so
// the file shows the same clock times as the page.
QString time(const QDateTime &time, const QTimeZone &zone)
{
    return time.toTimeZone(zone).toString(Qt::ISODateWithMs);
}
} // namespace

// keyName is the first column's header, so one function writes the per-day, per-SKU and
// per-station tables.
QString yield(const QString &keyName, const QList<Records::YieldRow> &rows)
{
    QString csv = csvLine({keyName, QStringLiteral("units"), QStringLiteral("first_pass_yield"),
                           QStringLiteral("final_yield"), QStringLiteral("first_pass_units"),
                           QStringLiteral("final_pass_units"), QStringLiteral("runs"),
                           QStringLiteral("incomplete_runs")});
    // One line per row, in the order the rows arrive.
    for (const Records::YieldRow &row : rows)
        csv += csvLine({csvText(row.key), QString::number(row.units),
                        fraction(row.firstPassYield()), fraction(row.finalYield()),
                        QString::number(row.firstPassed), QString::number(row.finalPassed),
                        QString::number(row.runs), QString::number(row.incompleteRuns)});
    return csv;
}

// Context, address and phase go through csvText because they come from records.
QString pareto(const QList<Records::ParetoRow> &rows)
{
    QString csv =
        csvLine({QStringLiteral("kind"), QStringLiteral("context"), QStringLiteral("address"),
                 QStringLiteral("phase"), QStringLiteral("failures")});
    for (const Records::ParetoRow &row : rows)
        csv += csvLine({Records::paretoKindText(row.kind), csvText(row.context),
                        csvText(row.address), csvText(row.phase), QString::number(row.failures)});
    return csv;
}

QString units(const QList<Records::UnitLine> &units, const QTimeZone &zone)
{
    QString csv =
        csvLine({QStringLiteral("serial"), QStringLiteral("sku"), QStringLiteral("first_started"),
                 QStringLiteral("first_station"), QStringLiteral("first_verdict"),
                 QStringLiteral("first_record"), QStringLiteral("last_started"),
                 QStringLiteral("last_station"), QStringLiteral("last_verdict"),
                 QStringLiteral("last_record"), QStringLiteral("tests")});
    // Here a unit's test verdict is a bool, so it can only be pass or fail.
    auto verdict = [](bool passed) {
        return passed ? QStringLiteral("pass") : QStringLiteral("fail");
    };
    for (const Records::UnitLine &unit : units)
        csv += csvLine({csvText(unit.serial), csvText(unit.sku), time(unit.first.started, zone),
                        csvText(unit.first.station), verdict(unit.first.passed), unit.first.id,
                        time(unit.last.started, zone), csvText(unit.last.station),
                        verdict(unit.last.passed), unit.last.id, QString::number(unit.tests)});
    return csv;
}

// Writes one line per record, with its start time in the given zone and its kind and verdict as
// text.
QString runs(const QList<Records::RecordLine> &records, const QTimeZone &zone)
{
    QString csv =
        csvLine({QStringLiteral("started"), QStringLiteral("station"), QStringLiteral("kind"),
                 QStringLiteral("serial"), QStringLiteral("sku"), QStringLiteral("outcome"),
                 QStringLiteral("verdict"), QStringLiteral("record")});
    for (const Records::RecordLine &line : records)
        csv += csvLine({time(line.started, zone), csvText(line.station),
                        Records::kindText(line.kind), csvText(line.serial), csvText(line.sku),
                        csvText(line.outcomeName), Records::verdictText(line.verdict), line.id});
    return csv;
}

} // namespace Holvar::DashboardCsv
