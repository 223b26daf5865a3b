#include "records/recordschema.h"

#include "records/failurelist.h"
#include "records/record.h"
#include "records/unitsummaries.h"
#include "records/unitsummariesversion6.h"

namespace Records {

namespace {
// A finished record, and everything under it, is never changed: the triggers refuse any
// change to a record that is no longer "in progress" and to the rows that belong to one.
QStringList protectChildTable(const QString &table)
{
    const QString finished = QStringLiteral(
        "(SELECT outcome FROM records WHERE id = %1.record_id) IS NOT 'in progress'");
    const QString refuse =
        QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END");
    return {
        QStringLiteral("CREATE TRIGGER %1_keep_finished_insert BEFORE INSERT ON %1 WHEN ")
                .arg(table) +
            finished.arg(QStringLiteral("NEW")) + refuse,
        QStringLiteral("CREATE TRIGGER %1_keep_finished_update BEFORE UPDATE ON %1 WHEN ")
                .arg(table) +
            finished.arg(QStringLiteral("OLD")) + refuse,
        QStringLiteral("CREATE TRIGGER %1_keep_finished_delete BEFORE DELETE ON %1 WHEN ")
                .arg(table) +
            finished.arg(QStringLiteral("OLD")) + refuse,
    };
}

QList<Migration> makeMigrations()
{
    // Version 1: the records with their inputs, checks and phases.
    QStringList first{
        QStringLiteral("CREATE TABLE records ("
                       " id TEXT PRIMARY KEY,"
                       " schema_version INTEGER NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " station TEXT NOT NULL,"
                       " sequence INTEGER NOT NULL,"
                       " operator TEXT NOT NULL,"
                       " tool TEXT NOT NULL,"
                       " tool_version TEXT NOT NULL,"
                       " retry_of TEXT NOT NULL DEFAULT '',"
                       " port TEXT NOT NULL DEFAULT '',"
                       " device TEXT NOT NULL DEFAULT '',"
                       " identification TEXT NOT NULL DEFAULT '',"
                       " sku TEXT NOT NULL DEFAULT '',"
                       " serial TEXT NOT NULL DEFAULT '',"
                       " started_utc TEXT NOT NULL,"
                       " ended_utc TEXT NOT NULL DEFAULT '',"
                       " utc_offset_s INTEGER NOT NULL,"
                       " duration_ms INTEGER NOT NULL DEFAULT -1,"
                       " outcome TEXT NOT NULL,"
                       " verdict TEXT NOT NULL,"
                       " error TEXT NOT NULL DEFAULT '',"
                       " log TEXT NOT NULL DEFAULT '',"
                       " writer_host TEXT NOT NULL DEFAULT '',"
                       " writer_pid INTEGER NOT NULL DEFAULT 0,"
                       " UNIQUE (station, sequence))"),
        QStringLiteral("CREATE TABLE inputs ("
                       " record_id TEXT NOT NULL REFERENCES records(id),"
                       " position INTEGER NOT NULL,"
                       " role TEXT NOT NULL, name TEXT NOT NULL,"
                       " size INTEGER NOT NULL, sha256 TEXT NOT NULL,"
                       " PRIMARY KEY (record_id, position))"),
        QStringLiteral("CREATE TABLE checks ("
                       " record_id TEXT NOT NULL REFERENCES records(id),"
                       " position INTEGER NOT NULL,"
                       " command TEXT NOT NULL, context TEXT NOT NULL, address TEXT NOT NULL,"
                       " expected TEXT NOT NULL, read_value TEXT NOT NULL, outcome TEXT NOT NULL,"
                       " PRIMARY KEY (record_id, position))"),
        QStringLiteral("CREATE TABLE phases ("
                       " record_id TEXT NOT NULL REFERENCES records(id),"
                       " position INTEGER NOT NULL,"
                       " name TEXT NOT NULL, outcome TEXT NOT NULL,"
                       " checks INTEGER NOT NULL, words INTEGER NOT NULL,"
                       " first_failing_address TEXT NOT NULL,"
                       " PRIMARY KEY (record_id, position))"),
        QStringLiteral("CREATE INDEX records_started ON records (started_utc)"),
        QStringLiteral("CREATE TRIGGER records_keep_finished_update BEFORE UPDATE ON records"
                       " WHEN OLD.outcome <> 'in progress'"
                       " BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END"),
        QStringLiteral("CREATE TRIGGER records_keep_finished_delete BEFORE DELETE ON records"
                       " WHEN OLD.outcome <> 'in progress'"
                       " BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END"),
    };
    for (const char *table : {"inputs", "checks", "phases"})
        first += protectChildTable(QLatin1String(table));

    // Version 2: which records the line's server has, and the indexes that list a unit's
    // history quickly.
    QStringList second{
        QStringLiteral("CREATE TABLE uploads ("
                       " record_id TEXT PRIMARY KEY REFERENCES records(id),"
                       " sent_utc TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX records_serial ON records (serial, started_utc)"),
        QStringLiteral("CREATE INDEX records_sku ON records (sku, started_utc)"),
        QStringLiteral("CREATE INDEX records_outcome ON records (outcome)"),
    };
    // Version 3: records the line's server refused, set aside so that later ones go on;
    // "records sync --retry" sends them again. The record itself is unchanged.
    QStringList setAside{
        QStringLiteral("CREATE TABLE set_aside ("
                       " record_id TEXT PRIMARY KEY REFERENCES records(id),"
                       " reason TEXT NOT NULL,"
                       " set_utc TEXT NOT NULL)"),
    };
    // Version 4: the file's station identity, made once and kept in the file, so that the
    // line's server tells two files apart that carry one station name (two PCs with one host
    // name, a file lost and made anew) and refuses a second record under one identity and
    // sequence (a copied file).
    QStringList identity{
        QStringLiteral("CREATE TABLE station_identity ("
                       " only_row INTEGER PRIMARY KEY CHECK (only_row = 1),"
                       " identity TEXT NOT NULL)"),
        QStringLiteral("INSERT INTO station_identity (only_row, identity)"
                       " VALUES (1, lower(hex(randomblob(16))))"),
    };
    // Version 5: the indexes behind the line's figures (yield per SKU, station and day, the
    // Pareto of failures): the tests of a period read from one index alone, and the failed
    // checks and phases kept apart from the many that passed.
    QStringList dashboardIndexes{
        QStringLiteral("CREATE INDEX records_tests ON records"
                       " (kind, started_utc, serial, verdict, outcome, sku, station, id)"),
        QStringLiteral("CREATE INDEX checks_failed ON checks (record_id, context, address)"
                       " WHERE outcome IN ('fail', 'no reply', 'error')"),
        QStringLiteral("CREATE INDEX phases_failed ON phases (record_id, name)"
                       " WHERE outcome = 'fail'"),
    };
    // Version 6: each unit's first and last test per SKU, station and day, kept by triggers;
    // and the failed checks and phases listed with their record's start, for the Pareto of
    // a period. Version 7: every finished test with its unit's tests before and after it,
    // kept by triggers, so that a period's yield is one pass over its tests whatever the
    // filters (the units' summaries go).
    return {{1, first},
            {2, second},
            {3, setAside},
            {4, identity},
            {5, dashboardIndexes},
            {6, UnitSummariesVersion6::fileStep() + FailureList::fileStep()},
            {7, UnitSummaries::fileStep()}};
}
} // namespace

const QList<Migration> &migrations()
{
    static const QList<Migration> steps = makeMigrations();
    return steps;
}

int latestSchemaVersion()
{
    // The file's layout may move on without the record's (version 3 only adds the set-aside
    // table); a new record layout needs a step of its own.
    static_assert(SchemaVersion == 2, "a new record layout needs its migration step");
    return migrations().last().version;
}

} // namespace Records
