#pragma once

#include "holvar/dashboardview.h"
#include "records/record.h"
#include "records/recordqueries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// The dashboard's pages as HTML, rendered on the server: they work with JavaScript off and
// carry no script; every link is a plain URL that keeps the view's filters and zone. Every
// value taken from a record is escaped.
namespace Holvar::DashboardPages {

// A station that has written nothing for this long is marked silent.
constexpr qint64 SilentAfterSeconds = 30 * 60;

struct Overview
{
    DashboardView view;
    QDateTime now;
    Records::YieldRow whole;
    QList<Records::YieldRow> bySku, byStation, byDay;
    QList<Records::ParetoRow> pareto; // all of them; the page shows the first few
    QList<Records::StationLine> stations;
};

QString overview(const Overview &data);
// Every failure of the view's period, with its drill-down.
QString paretoPage(const DashboardView &view, const QList<Records::ParetoRow> &rows);
// The drill-down: the view's units (result first-fail, final-fail or all).
QString units(const DashboardView &view, const QList<Records::UnitLine> &units);
// The drill-down's runs: the incomplete ones (failure empty) or those with a failure.
QString runs(const DashboardView &view, const QList<Records::RecordLine> &records,
             const QString &what);
QString unit(const QString &serial, const QList<Records::RecordLine> &records,
             const DashboardView &view);
QString record(const Records::Record &record, const DashboardView &view);
QString error(int status, const QString &message);

// The path of a unit's or a record's page, percent-encoded.
QString unitPath(const QString &serial);
QString recordPath(const QString &id);
// "42 s", "5 min", "3 h", "2 d".
QString ageText(qint64 seconds);
// A time in the view's zone, "2026-12-14 09:30:05".
QString timeText(const QDateTime &time, const QTimeZone &zone);
// The zone as the page names it: "Europe/Berlin".
QString zoneName(const QTimeZone &zone);

} // namespace Holvar::DashboardPages
