#pragma once

#include "records/record.h"
#include "records/recordqueries.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The dashboard's pages as HTML, rendered on the server: they work with JavaScript off and
// carry no script. Every value taken from a record is escaped.
namespace Holvar::DashboardPages {

struct Overview
{
    Records::Period period;
    QDateTime now;
    Records::YieldRow whole;
    QList<Records::YieldRow> bySku, byStation, byDay;
    QList<Records::ParetoRow> pareto;
    QList<Records::RecordLine> stations;
};

QString overview(const Overview &data);
QString unit(const QString &serial, const QList<Records::RecordLine> &records);
QString record(const Records::Record &record);
QString error(int status, const QString &message);

// The path of a unit's or a record's page, percent-encoded.
QString unitPath(const QString &serial);
QString recordPath(const QString &id);
// "42 s", "5 min", "3 h", "2 d".
QString ageText(qint64 seconds);

} // namespace Holvar::DashboardPages
