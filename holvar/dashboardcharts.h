#pragma once

#include "records/recordqueries.h"

#include <QDate>
#include <QList>
#include <QString>

// The dashboard's charts as inline SVG, drawn here: nothing is fetched and no script runs.
// Every text taken from a record is escaped.
namespace Holvar::DashboardCharts {

// First-pass and final yield per day, a pair of bars for each day of the period (a day
// without tests shows none).
QString dailyYield(const QList<Records::YieldRow> &days, const QDate &first, const QDate &last);

// The most frequent failures, longest bar first.
QString pareto(const QList<Records::ParetoRow> &rows);

// "B4/00 01FF" for a check, "phase verify" for a phase.
QString paretoLabel(const Records::ParetoRow &row);

} // namespace Holvar::DashboardCharts
