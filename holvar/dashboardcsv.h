#pragma once

#include "records/recordqueries.h"

#include <QList>
#include <QString>
#include <QTimeZone>

// The dashboard's tables as CSV, as a spreadsheet opens them: a header line, then a line per
// row. A text from a record that a spreadsheet would take for a formula starts with "'", as
// in "records export".
namespace Holvar::DashboardCsv {

QString yield(const QString &keyName, const QList<Records::YieldRow> &rows);
QString pareto(const QList<Records::ParetoRow> &rows);
QString units(const QList<Records::UnitLine> &units, const QTimeZone &zone);
QString runs(const QList<Records::RecordLine> &records, const QTimeZone &zone);

} // namespace Holvar::DashboardCsv
