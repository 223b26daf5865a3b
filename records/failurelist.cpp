#include "records/failurelist.h"

namespace Records::FailureList {

namespace {
// What a failed check answered: a wrong word, no answer, an error on the way.
const QString FailedCheck = QStringLiteral("('fail', 'no reply', 'error')");
const QString Columns = QStringLiteral("started_utc, kind, context, address, phase");

// The rows of the table for the checks and the phases in these tables of rows.
QString checkRows(const QString &checks)
{
    return QStringLiteral("SELECT r.started_utc, 'check', c.context, c.address, ''"
                          " FROM %1 c JOIN records r ON r.id = c.record_id"
                          " WHERE c.outcome IN %2")
        .arg(checks, FailedCheck);
}

QString phaseRows(const QString &phases)
{
    return QStringLiteral("SELECT r.started_utc, 'phase', '', '', p.name"
                          " FROM %1 p JOIN records r ON r.id = p.record_id"
                          " WHERE p.outcome = 'fail'")
        .arg(phases);
}
} // namespace

QStringList fileStep()
{
    // A check or phase is written while its record is in progress and never changed after.
    return {
        QStringLiteral("CREATE TABLE failures (started_utc TEXT NOT NULL, kind TEXT NOT NULL,"
                       " context TEXT NOT NULL, address TEXT NOT NULL, phase TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX failures_period ON failures (%1)").arg(Columns),
        QStringLiteral("CREATE TRIGGER checks_failures AFTER INSERT ON checks WHEN NEW.outcome"
                       " IN %1 BEGIN INSERT INTO failures (%2) SELECT started_utc, 'check',"
                       " NEW.context, NEW.address, '' FROM records WHERE id = NEW.record_id; END")
            .arg(FailedCheck, Columns),
        QStringLiteral("CREATE TRIGGER phases_failures AFTER INSERT ON phases WHEN NEW.outcome"
                       " = 'fail' BEGIN INSERT INTO failures (%1) SELECT started_utc, 'phase',"
                       " '', '', NEW.name FROM records WHERE id = NEW.record_id; END")
            .arg(Columns),
        QStringLiteral("INSERT INTO failures (%1) %2 UNION ALL %3")
            .arg(Columns, checkRows(QStringLiteral("checks")), phaseRows(QStringLiteral("phases"))),
    };
}

QStringList serverStep(const QString &schema)
{
    // The rows a statement inserted, listed in one go, with the owner's rights (a station
    // that may only insert records still keeps the list). Only inserted: no two stations'
    // syncs ever wait for each other here. Names are looked up in the tables' schema, the
    // session's temporary schema last (never a station's temporary "failures").
    auto function = [&schema](const QString &name, const QString &rows) {
        return QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql"
                              " SECURITY DEFINER SET search_path = pg_catalog, %4, pg_temp AS"
                              " $body$ BEGIN INSERT INTO failures (%2) %3; RETURN NULL; END $body$")
            .arg(name, Columns, rows, schema);
    };
    auto trigger = [](const QString &table, const QString &name) {
        return QStringLiteral("CREATE TRIGGER %1_failures AFTER INSERT ON %1"
                              " REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
                              " EXECUTE PROCEDURE %2()")
            .arg(table, name);
    };
    return {
        QStringLiteral("CREATE TABLE failures (started_utc timestamptz NOT NULL,"
                       " kind text NOT NULL, context text NOT NULL, address text NOT NULL,"
                       " phase text NOT NULL)"),
        QStringLiteral("CREATE INDEX failures_period ON failures (started_utc)"
                       " INCLUDE (kind, context, address, phase)"),
        function(QStringLiteral("failures_add_checks"), checkRows(QStringLiteral("added"))),
        function(QStringLiteral("failures_add_phases"), phaseRows(QStringLiteral("added"))),
        trigger(QStringLiteral("checks"), QStringLiteral("failures_add_checks")),
        trigger(QStringLiteral("phases"), QStringLiteral("failures_add_phases")),
        QStringLiteral("INSERT INTO failures (%1) %2 UNION ALL %3")
            .arg(Columns, checkRows(QStringLiteral("checks")), phaseRows(QStringLiteral("phases"))),
    };
}

} // namespace Records::FailureList
