#include "records/unitsummaries.h"

#include <tuple>

namespace Records::UnitSummaries {

const QString Table = QStringLiteral("test_runs");

QString testedOutcomes()
{
    return QStringLiteral("('complete', 'device lost')");
}

namespace {
struct Group
{
    Within within;
    const char *name;
    const char *partition;
};
constexpr Group Groups[] = {{Within::All, "all", "serial"},
                            {Within::Sku, "sku", "serial, sku"},
                            {Within::Station, "station", "serial, station"},
                            {Within::SkuStation, "both", "serial, sku, station"}};

const Group &groupOf(Within within)
{
    for (const Group &group : Groups)
        if (group.within == within)
            return group;
    return Groups[0];
}

const QString Columns = QStringLiteral("started_utc, record_id, serial, sku, station, tested,"
                                       " passed");

QString neighbourColumns()
{
    QStringList names;
    for (const Group &group : Groups)
        names << previousColumn(group.within) << nextColumn(group.within);
    return names.join(QStringLiteral(", "));
}

// The tests' neighbours, by window over the tests of the units that source's condition
// names: one row per test that reached a verdict on a unit (rid, rstarted, then the columns).
QString neighbours(const QString &where)
{
    QStringList columns, windows;
    for (const Group &group : Groups) {
        const QString window = QStringLiteral("w_%1").arg(QLatin1String(group.name));
        columns << QStringLiteral("LAG(started_utc) OVER %1 AS %2, LEAD(started_utc) OVER %1"
                                  " AS %3")
                       .arg(window, previousColumn(group.within), nextColumn(group.within));
        windows << QStringLiteral("%1 AS (PARTITION BY %2 ORDER BY started_utc, record_id)")
                       .arg(window, QLatin1String(group.partition));
    }
    return QStringLiteral("SELECT record_id AS rid, started_utc AS rstarted, %1 FROM test_runs"
                          " WHERE tested = 1 AND serial <> '' AND %2 WINDOW %3")
        .arg(columns.join(QStringLiteral(", ")), where, windows.join(QStringLiteral(", ")));
}

// Sets the neighbours of the tests of the units that the condition names.
QString setNeighbours(Dialect dialect, const QString &where)
{
    QStringList sets;
    for (const Group &group : Groups) {
        if (dialect == Dialect::Postgres) {
            for (const QString &column : {previousColumn(group.within), nextColumn(group.within)})
                sets << QStringLiteral("%1 = w.%1").arg(column);
            continue;
        }
        sets << QStringLiteral("%1 = COALESCE(w.%1, 0)").arg(previousColumn(group.within))
             << QStringLiteral("%1 = COALESCE(w.%1, %2)")
                    .arg(nextColumn(group.within))
                    .arg(NeverAfter);
    }
    const QString match = dialect == Dialect::Postgres
                              ? QStringLiteral("test_runs.record_id = w.rid")
                              : QStringLiteral("test_runs.started_utc = w.rstarted"
                                               " AND test_runs.record_id = w.rid");
    return QStringLiteral("UPDATE test_runs SET %1 FROM (%2) AS w WHERE %3")
        .arg(sets.join(QStringLiteral(", ")), neighbours(where), match);
}

// A finished test's row from a record (prefix "NEW." in a trigger).
QString rowValues(Dialect dialect, const QString &prefix)
{
    return QStringLiteral("%3, %1id, %1serial, %1sku, %1station,"
                          " CASE WHEN %1outcome IN %2 THEN 1 ELSE 0 END,"
                          " CASE WHEN %1verdict = 'pass' THEN 1 ELSE 0 END")
        .arg(prefix, testedOutcomes(), listTime(dialect, prefix + QStringLiteral("started_utc")));
}

const QString FinishedTest = QStringLiteral("kind = 'test' AND outcome <> 'in progress'");
const QString FinishedNew = QStringLiteral("NEW.kind = 'test' AND NEW.outcome <> 'in progress'");
} // namespace

QString previousColumn(Within within)
{
    return QStringLiteral("prev_%1").arg(QLatin1String(groupOf(within).name));
}

QString nextColumn(Within within)
{
    return QStringLiteral("next_%1").arg(QLatin1String(groupOf(within).name));
}

QString fromRecords(Dialect dialect)
{
    const QString tested =
        QStringLiteral("CASE WHEN outcome IN %1 THEN 1 ELSE 0 END").arg(testedOutcomes());
    QStringList columns;
    for (const Group &group : Groups) {
        const QString window = QStringLiteral("(PARTITION BY %1, %2 ORDER BY started_utc, id)")
                                   .arg(QLatin1String(group.partition), tested);
        // As the file keeps them (see previousColumn), or as the server does.
        const bool file = dialect == Dialect::Sqlite;
        const QString never = QString::number(NeverAfter);
        for (const auto &[function, column, none, notCounted] :
             {std::tuple{"LAG", previousColumn(group.within), QStringLiteral("0"), never},
              std::tuple{"LEAD", nextColumn(group.within), never, QStringLiteral("0")}}) {
            const QString neighbour =
                QStringLiteral("%1(started_utc) OVER %2").arg(QLatin1String(function), window);
            columns << (file ? QStringLiteral("CASE WHEN %1 = 1 AND serial <> '' THEN"
                                              " COALESCE(%2, %3) ELSE %4 END AS %5")
                                   .arg(tested, neighbour, none, notCounted, column)
                             : QStringLiteral("CASE WHEN %1 = 1 AND serial <> '' THEN %2 END"
                                              " AS %3")
                                   .arg(tested, neighbour, column));
        }
    }
    return QStringLiteral("(SELECT started_utc, id AS record_id, serial, sku, station,"
                          " %1 AS tested, CASE WHEN verdict = 'pass' THEN 1 ELSE 0 END AS passed,"
                          " %2 FROM (SELECT %4 AS started_utc, id, serial, sku, station, outcome,"
                          " verdict FROM records WHERE %3) finished)")
        .arg(tested, columns.join(QStringLiteral(", ")), FinishedTest,
             listTime(dialect, QStringLiteral("started_utc")));
}

QString listTime(Dialect dialect, const QString &column)
{
    if (dialect == Dialect::Postgres)
        return column;
    // "2026-12-14T09:30:05.123Z": its seconds, and the three digits of its milliseconds.
    return QStringLiteral("(CAST(strftime('%s', %1) AS INTEGER) * 1000 + CAST(substr(%1, 21, 3)"
                          " AS INTEGER))")
        .arg(column);
}

QStringList fileStep()
{
    // A test is listed once, when it is finished (a record is written "in progress" and its
    // serial and SKU may still change until then); a finished record never changes again.
    // Its unit's other tests are few: their neighbours are worked out again, all of them.
    const QString list =
        QStringLiteral(" BEGIN INSERT INTO test_runs (%1) VALUES (%2); %3; END")
            .arg(Columns, rowValues(Dialect::Sqlite, QStringLiteral("NEW.")),
                 setNeighbours(Dialect::Sqlite, QStringLiteral("serial = NEW.serial")));
    QStringList columns;
    for (const Group &group : Groups)
        columns << previousColumn(group.within) +
                       QStringLiteral(" INTEGER NOT NULL DEFAULT %1").arg(NeverAfter)
                << nextColumn(group.within) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    return {
        // The units' summaries that came before, which counted every finished test.
        QStringLiteral("DROP TRIGGER IF EXISTS records_unit_summaries_finish"),
        QStringLiteral("DROP TRIGGER IF EXISTS records_unit_summaries_insert"),
        QStringLiteral("DROP TABLE IF EXISTS unit_summaries"),
        // In the order of their start: a period is one stretch of the table.
        QStringLiteral("CREATE TABLE test_runs (started_utc INTEGER NOT NULL,"
                       " record_id TEXT NOT NULL, serial TEXT NOT NULL, sku TEXT NOT NULL,"
                       " station TEXT NOT NULL, tested INTEGER NOT NULL,"
                       " passed INTEGER NOT NULL, %1, PRIMARY KEY (started_utc, record_id))"
                       " WITHOUT ROWID")
            .arg(columns.join(QStringLiteral(", "))),
        QStringLiteral("CREATE INDEX test_runs_serial ON test_runs (serial)"),
        QStringLiteral("CREATE TRIGGER records_test_runs_finish AFTER UPDATE OF outcome"
                       " ON records WHEN OLD.outcome = 'in progress' AND ") +
            FinishedNew + list,
        QStringLiteral("CREATE TRIGGER records_test_runs_insert AFTER INSERT ON records WHEN ") +
            FinishedNew + list,
        QStringLiteral("INSERT INTO test_runs (%1) SELECT %2 FROM records WHERE %3")
            .arg(Columns, rowValues(Dialect::Sqlite, QString()), FinishedTest),
        setNeighbours(Dialect::Sqlite, QStringLiteral("true")),
    };
}

QStringList serverStep(const QString &schema)
{
    QStringList columns;
    for (const Group &group : Groups)
        columns << previousColumn(group.within) + QStringLiteral(" timestamptz")
                << nextColumn(group.within) + QStringLiteral(" timestamptz");
    const QString units =
        QStringLiteral("serial IN (SELECT serial FROM added WHERE %1 AND serial <> '')")
            .arg(FinishedTest);
    return {
        // The units' summaries that came before, which counted every finished test; the
        // failures' list is made again after.
        QStringLiteral("DROP TABLE IF EXISTS unit_summaries CASCADE"),
        QStringLiteral("DROP FUNCTION IF EXISTS unit_summaries_add() CASCADE"),
        QStringLiteral("DROP TABLE IF EXISTS failures CASCADE"),
        QStringLiteral("DROP FUNCTION IF EXISTS failures_add_checks() CASCADE"),
        QStringLiteral("DROP FUNCTION IF EXISTS failures_add_phases() CASCADE"),
        QStringLiteral("CREATE TABLE test_runs (started_utc timestamptz NOT NULL,"
                       " record_id uuid PRIMARY KEY, serial text NOT NULL, sku text NOT NULL,"
                       " station text NOT NULL, tested integer NOT NULL,"
                       " passed integer NOT NULL, %1)")
            .arg(columns.join(QStringLiteral(", "))),
        // A period's tests from this index alone.
        QStringLiteral("CREATE INDEX test_runs_period ON test_runs (started_utc) INCLUDE"
                       " (record_id, serial, sku, station, tested, passed, %1)")
            .arg(neighbourColumns()),
        QStringLiteral("CREATE INDEX test_runs_serial ON test_runs (serial)"),
        // The records a statement inserted, listed in one go (a sync inserts them by the
        // hundred); their units' rows are locked in the order of their key first, so that
        // two stations' syncs of one unit wait for each other rather than deadlock. It runs
        // with its owner's rights: a station that may only insert records still keeps the
        // list. Its names are looked up in the tables' schema alone, the session's temporary
        // one last: a station's temporary table of the same name is never the one it writes.
        QStringLiteral("CREATE FUNCTION test_runs_add() RETURNS trigger LANGUAGE plpgsql"
                       " SECURITY DEFINER SET search_path = pg_catalog, %6, pg_temp AS $body$ BEGIN"
                       " INSERT INTO test_runs (%1) SELECT %2 FROM added WHERE %3;"
                       " PERFORM 1 FROM test_runs WHERE %4 ORDER BY record_id FOR UPDATE;"
                       " %5; RETURN NULL; END $body$")
            .arg(Columns, rowValues(Dialect::Postgres, QString()), FinishedTest, units,
                 setNeighbours(Dialect::Postgres, units), schema),
        QStringLiteral("CREATE TRIGGER records_test_runs AFTER INSERT ON records"
                       " REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
                       " EXECUTE PROCEDURE test_runs_add()"),
        QStringLiteral("INSERT INTO test_runs (%1) SELECT %2 FROM records WHERE %3")
            .arg(Columns, rowValues(Dialect::Postgres, QString()), FinishedTest),
        setNeighbours(Dialect::Postgres, QStringLiteral("true")),
    };
}

} // namespace Records::UnitSummaries
