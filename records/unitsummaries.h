#pragma once

#include <QString>
#include <QStringList>

// Each unit's first and last finished test, per SKU, per station, per day and over all its
// tests, kept by the database itself as tests are finished: a period's yield then reads one
// row per unit instead of grouping every test by unit. A unit whose tests all lie within
// the period has its first and last test there straight from its row; only the few units
// with tests on both sides of a period's edge are worked out from their records.
// The station's file and the line's server keep the same table, in their own dialects.
namespace Records::UnitSummaries {

enum class Dialect { Sqlite, Postgres };

// The grouping names kept in the table's grouped_by column.
extern const QString BySku;
extern const QString ByStation;
extern const QString ByDay;
extern const QString ByAll;

// A test's mark: its start, its id and P (passed) or F, so that the smallest and the largest
// mark of a unit end in the verdicts of its first and last test. The columns are taken with
// this prefix ("NEW." in a trigger).
QString testMark(Dialect dialect, const QString &prefix = {});
// A test's UTC day as YYYY-MM-DD.
QString dayKey(Dialect dialect, const QString &prefix = {});

// The station file's layout step: the table, its triggers and its rows for the records the
// file holds already.
QStringList fileStep();
// The same on the line's server: run by its owner, in one transaction (the trigger is made
// before the existing records are summed, so that no record goes in between unsummed).
// schema: the tables' schema, quoted as an identifier.
QStringList serverStep(const QString &schema = QStringLiteral("public"));

} // namespace Records::UnitSummaries
