#pragma once

#include <QString>
#include <QStringList>

// Every failed check and failed update phase with its record's start, kept by the database
// itself as they are written: the Pareto of a period then reads that period's failures
// from one index instead of matching all its records against all failed checks. The
// station's file and the line's server keep the same table, in their own dialects.
namespace Records::FailureList {

// The station file's layout step: the table, its triggers and its rows for the checks and
// phases the file holds already.
QStringList fileStep();
// The same on the line's server, run by its owner in one transaction; schema: the tables'
// schema, quoted as an identifier.
QStringList serverStep(const QString &schema = QStringLiteral("public"));

} // namespace Records::FailureList
