#pragma once

#include "holvar/dashboardview.h"
#include "records/recordqueries.h"

#include <QDate>
#include <QList>
#include <QString>

// The dashboard's charts as inline SVG, drawn here: nothing is fetched and no script runs.
// They scale to the page's width by their viewBox; every bar is a plain link to the units
// behind it. Every text taken from a record is escaped.
namespace Holvar::DashboardCharts {

// First-pass and final yield per day, a pair of bars for each day of the view's period,
// with the day's units tested as text under them; a day without tests has a mark of its
// own, so that it never looks like a day at 0 %.
QString dailyYield(const QList<Records::YieldRow> &days, const DashboardView &view);

// The most frequent failures, longest bar first.
QString pareto(const QList<Records::ParetoRow> &rows, const DashboardView &view);

// "B4/00 01FF" for a check, "phase verify" for a phase.
QString paretoLabel(const Records::ParetoRow &row);
// The drill-down's link to the records of a failure.
QString paretoLink(const Records::ParetoRow &row, const DashboardView &view);

} // namespace Holvar::DashboardCharts
