#include "records/unitsummariesversion6.h"

namespace Records::UnitSummariesVersion6 {

namespace {
enum class Dialect { Sqlite, Postgres };

QString testMark(Dialect dialect, const QString &prefix = {})
{
    // On PostgreSQL the start is its microseconds since 1970 as 17 digits, in the same order
    // as the time and several times cheaper to make than a formatted time (the double of
    // date_part holds the microseconds of these years to well under half of one), and the
    // marks are compared byte by byte (COLLATE "C"): the locale's rules are many times
    // slower and change nothing for these texts.
    if (dialect == Dialect::Postgres)
        return QStringLiteral(
                   "(lpad(CAST(CAST(date_part('epoch', %1started_utc) * 1000000 AS bigint) AS"
                   " text), 17, '0') || %1id || CASE WHEN %1verdict = 'pass' THEN 'P' ELSE 'F'"
                   " END) COLLATE \"C\"")
            .arg(prefix);
    return QStringLiteral(
               "(%1started_utc || %1id || CASE WHEN %1verdict = 'pass' THEN 'P' ELSE 'F' END)")
        .arg(prefix);
}

QString dayKey(Dialect dialect, const QString &prefix = {})
{
    return dialect == Dialect::Postgres
               ? QStringLiteral("to_char(%1started_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD')")
                     .arg(prefix)
               : QStringLiteral("substr(%1started_utc, 1, 10)").arg(prefix);
}

const QString Columns =
    QStringLiteral("grouped_by, key, serial, first_started, last_started, first_mark, last_mark,"
                   " first_passed, last_passed, runs, multi_day");

// The four groupings, as rows to join each test with.
const QString Groupings = QStringLiteral("(SELECT 'sku' AS grouped_by UNION ALL SELECT 'station'"
                                         " UNION ALL SELECT 'day' UNION ALL SELECT 'all') g");

QString keyOf(Dialect dialect, const QString &prefix)
{
    return QStringLiteral("CASE g.grouped_by WHEN 'sku' THEN %1sku WHEN 'station' THEN %1station"
                          " WHEN 'day' THEN %2 ELSE '' END")
        .arg(prefix, dayKey(dialect, prefix));
}

QString dayOf(Dialect dialect, const QString &time)
{
    return dialect == Dialect::Postgres
               ? QStringLiteral("to_char((%1) AT TIME ZONE 'UTC', 'YYYY-MM-DD')").arg(time)
               : QStringLiteral("substr(%1, 1, 10)").arg(time);
}

// Whether a unit's first and last test lie on different UTC days: only such a unit can
// have tests on both sides of a period's edge (a period is whole days).
QString multiDay(Dialect dialect, const QString &first, const QString &last)
{
    return QStringLiteral("CASE WHEN %1 <> %2 THEN 1 ELSE 0 END")
        .arg(dayOf(dialect, first), dayOf(dialect, last));
}

QString passed(const QString &mark)
{
    return QStringLiteral("CASE WHEN substr(%1, length(%1)) = 'P' THEN 1 ELSE 0 END").arg(mark);
}

// The rows of the table for the finished tests with a serial in source (a table of records).
QString summaryRows(Dialect dialect, const QString &source)
{
    return QStringLiteral(
               "SELECT grouped_by, key, serial, first_started, last_started, first_mark,"
               " last_mark, %1, %2, runs, %7 FROM (SELECT g.grouped_by, %3 AS key, t.serial,"
               " MIN(t.started_utc) AS first_started, MAX(t.started_utc) AS last_started,"
               " MIN(%4) AS first_mark, MAX(%4) AS last_mark, COUNT(*) AS runs"
               " FROM %5 t CROSS JOIN %6"
               " WHERE t.kind = 'test' AND t.outcome <> 'in progress' AND t.serial <> ''"
               " GROUP BY 1, 2, 3) s")
        .arg(passed(QStringLiteral("first_mark")), passed(QStringLiteral("last_mark")),
             keyOf(dialect, QStringLiteral("t.")), testMark(dialect, QStringLiteral("t.")), source,
             Groupings,
             multiDay(dialect, QStringLiteral("first_started"), QStringLiteral("last_started")));
}

// The SET of an upsert: an earlier first test or a later last test replaces the row's.
QString merged(Dialect dialect, const QString &row)
{
    const QString first = QStringLiteral("CASE WHEN excluded.first_started < %1first_started"
                                         " THEN excluded.first_started ELSE %1first_started END")
                              .arg(row);
    const QString last = QStringLiteral("CASE WHEN excluded.last_started > %1last_started"
                                        " THEN excluded.last_started ELSE %1last_started END")
                             .arg(row);
    return QStringLiteral("first_started = %2, last_started = %3,"
                          " first_passed = CASE WHEN excluded.first_mark < %1first_mark"
                          " THEN excluded.first_passed ELSE %1first_passed END,"
                          " last_passed = CASE WHEN excluded.last_mark > %1last_mark"
                          " THEN excluded.last_passed ELSE %1last_passed END,"
                          " first_mark = CASE WHEN excluded.first_mark < %1first_mark"
                          " THEN excluded.first_mark ELSE %1first_mark END,"
                          " last_mark = CASE WHEN excluded.last_mark > %1last_mark"
                          " THEN excluded.last_mark ELSE %1last_mark END,"
                          " runs = %1runs + excluded.runs, multi_day = %4")
        .arg(row, first, last, multiDay(dialect, first, last));
}
} // namespace

QStringList fileStep()
{
    // A test is summed once, when it is finished (a record is written "in progress" and its
    // serial and SKU may still change until then); a finished record never changes again.
    const QString upsert =
        QStringLiteral(" BEGIN INSERT INTO unit_summaries (%1) SELECT g.grouped_by, %2,"
                       " NEW.serial, NEW.started_utc, NEW.started_utc, %3, %3, %4, %4, 1, 0"
                       " FROM %5 WHERE true ON CONFLICT (serial, grouped_by, key) DO UPDATE"
                       " SET %6; END")
            .arg(Columns, keyOf(Dialect::Sqlite, QStringLiteral("NEW.")),
                 testMark(Dialect::Sqlite, QStringLiteral("NEW.")),
                 QStringLiteral("CASE WHEN NEW.verdict = 'pass' THEN 1 ELSE 0 END"), Groupings,
                 merged(Dialect::Sqlite, QString()));
    const QString finishedTest =
        QStringLiteral("NEW.outcome <> 'in progress' AND NEW.kind = 'test' AND NEW.serial <> ''");
    return {
        QStringLiteral("CREATE TABLE unit_summaries ("
                       " grouped_by TEXT NOT NULL, key TEXT NOT NULL, serial TEXT NOT NULL,"
                       " first_started TEXT NOT NULL, last_started TEXT NOT NULL,"
                       " first_mark TEXT NOT NULL, last_mark TEXT NOT NULL,"
                       " first_passed INTEGER NOT NULL, last_passed INTEGER NOT NULL,"
                       " runs INTEGER NOT NULL, multi_day INTEGER NOT NULL,"
                       " PRIMARY KEY (serial, grouped_by, key))"),
        // A period's units from this index alone. (The key begins with the serial so that no
        // plan reads a whole grouping in key order instead.)
        QStringLiteral("CREATE INDEX unit_summaries_period ON unit_summaries (grouped_by,"
                       " last_started, first_started, key, serial, first_passed, last_passed,"
                       " runs)"),
        // The units that may have tests on both sides of a period's edge.
        QStringLiteral("CREATE INDEX unit_summaries_multi_day ON unit_summaries (grouped_by,"
                       " last_started, first_started, key, serial) WHERE multi_day = 1"),
        QStringLiteral("CREATE TRIGGER records_unit_summaries_finish AFTER UPDATE OF outcome"
                       " ON records WHEN OLD.outcome = 'in progress' AND ") +
            finishedTest + upsert,
        QStringLiteral("CREATE TRIGGER records_unit_summaries_insert AFTER INSERT ON records"
                       " WHEN ") +
            finishedTest + upsert,
        QStringLiteral("INSERT INTO unit_summaries (%1) %2")
            .arg(Columns, summaryRows(Dialect::Sqlite, QStringLiteral("records"))),
    };
}

} // namespace Records::UnitSummariesVersion6
