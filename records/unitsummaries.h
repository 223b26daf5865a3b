#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every finished test with, for a test that reached a verdict on a unit, the start of the
// unit's test before it and after it: over all its tests, within its SKU, at its station,
// and within both. The database keeps them as tests are finished. A test in a period is
// then the unit's first there when the one before it started before the period, and its
// last when the one after it started after: a period's yield, by any grouping and through
// any filter, is one pass over the period's tests, however far apart a unit's tests lie.
// The station's file and the line's server keep the same table, in their own dialects.
namespace Records::UnitSummaries {

enum class Dialect { Sqlite, Postgres };

// The table's name (the server's owner looks for it before adding it).
extern const QString Table;

// The outcomes of a test that reached a verdict on the module: it counts toward yield.
// Every other finished outcome ("bad input", "no module", "error", "cancelled", an older
// record's "aborted", "interrupted") is an incomplete run.
QString testedOutcomes();

// The neighbours a test has: within which of its groups.
enum class Within { All, Sku, Station, SkuStation };
// The column of the start of the unit's test before (or after) this one within that group.
// On the server NULL for its first (last) test and for a test that reached no verdict or
// has no serial. In the station's file a number, so that "first in the period" is one
// comparison: before the first test 0, after the last NeverAfter; a test that counts as
// no unit's has NeverAfter before it and 0 after it (it is never a first or last test).
QString previousColumn(Within within);
QString nextColumn(Within within);
constexpr qint64 NeverAfter = 9000000000000000; // milliseconds: beyond any start

// The same rows worked out from the records alone, as a table expression: for an older
// file or server that does not keep them (slower, the same figures).
QString fromRecords(Dialect dialect);

// The list's times: on the server its timestamps; in the station's file milliseconds since
// 1970 (a whole number is several times quicker to compare and to cut into days than a
// time's text, and takes a third of the room). A record's started_utc (prefix "NEW." in a
// trigger) as the list's time.
QString listTime(Dialect dialect, const QString &column);

// The station file's layout step: the table, its triggers and its rows for the records the
// file holds already (the earlier units' summaries go).
QStringList fileStep();
// The same on the line's server: run by its owner, in one transaction (the trigger is made
// before the existing records are listed, so that no record goes in between unlisted).
// schema: the tables' schema, quoted as an identifier.
QStringList serverStep(const QString &schema = QStringLiteral("public"));

} // namespace Records::UnitSummaries
