#include "records/recordqueries.h"

#include "records/columnsql.h"
#include "records/readonlyrecords.h"
#include "records/serverconnection.h"
#include "records/unitsummaries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace Records {

namespace {
// What a failed check answered: a wrong word, no answer, an error on the way.
const QString FailedCheck = QStringLiteral("('fail', 'no reply', 'error')");

QString sqlError(const QSqlError &error)
{
    return sqlErrorText(error);
}

// The records of a listing's query, read by the described names.
void appendLines(QSqlQuery &query, QList<RecordLine> *records)
{
    const ColumnReader reader(query, recordColumns());
    while (query.next()) {
        Record r;
        reader.read(query, &r);
        records->append({r.id, r.kind, r.station, r.sequence, r.serial, r.sku, r.started, r.outcome,
                         r.verdict});
    }
}

const QString LineColumns =
    QStringLiteral("id, kind, station, sequence, serial, sku, started_utc, outcome, verdict");
} // namespace

bool periodFromDays(const QString &since, const QString &until, const QDateTime &now,
                    Period *period, QString *why)
{
    auto day = [why](const QString &name, const QString &text, QDate *date) {
        *date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date->isValid())
            return true;
        *why = QStringLiteral("%1 must be a day as YYYY-MM-DD, not \"%2\"").arg(name, text);
        return false;
    };
    QDate last = now.toUTC().date().addDays(1);
    if (!until.isEmpty() && !day(QStringLiteral("until"), until, &last))
        return false;
    QDate first = last.addDays(-7);
    if (!since.isEmpty() && !day(QStringLiteral("since"), since, &first))
        return false;
    if (first >= last) {
        *why = QStringLiteral("the period is empty: since %1 is not before until %2")
                   .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        return false;
    }
    period->since = QDateTime(first, QTime(0, 0), Qt::UTC);
    period->until = QDateTime(last, QTime(0, 0), Qt::UTC);
    return true;
}

bool yieldByFromText(const QString &text, YieldBy *by)
{
    if (text == QLatin1String("sku"))
        *by = YieldBy::Sku;
    else if (text == QLatin1String("station"))
        *by = YieldBy::Station;
    else if (text == QLatin1String("day"))
        *by = YieldBy::Day;
    else
        return false;
    return true;
}

std::optional<double> YieldRow::firstPassYield() const
{
    if (units == 0)
        return std::nullopt;
    return double(firstPassed) / double(units);
}

std::optional<double> YieldRow::finalYield() const
{
    if (units == 0)
        return std::nullopt;
    return double(finalPassed) / double(units);
}

QString paretoKindText(ParetoRow::Kind kind)
{
    return kind == ParetoRow::Kind::Check ? QStringLiteral("check") : QStringLiteral("phase");
}

QJsonObject toJson(const YieldRow &row)
{
    auto fraction = [](const std::optional<double> &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    return {{QStringLiteral("key"), row.key},
            {QStringLiteral("units"), row.units},
            {QStringLiteral("firstPassYield"), fraction(row.firstPassYield())},
            {QStringLiteral("finalYield"), fraction(row.finalYield())},
            {QStringLiteral("firstPassUnits"), row.firstPassed},
            {QStringLiteral("finalPassUnits"), row.finalPassed},
            {QStringLiteral("runs"), row.runs}};
}

QJsonObject toJson(const ParetoRow &row)
{
    return {{QStringLiteral("kind"), paretoKindText(row.kind)},
            {QStringLiteral("context"), row.context},
            {QStringLiteral("address"), row.address},
            {QStringLiteral("phase"), row.phase},
            {QStringLiteral("failures"), row.failures}};
}

RecordQueries::RecordQueries(const QSqlDatabase &database) : m_db(database) {}

bool RecordQueries::postgres() const
{
    return m_db.driverName() == QLatin1String("QPSQL");
}

UnitSummaries::Dialect RecordQueries::dialect() const
{
    return postgres() ? UnitSummaries::Dialect::Postgres : UnitSummaries::Dialect::Sqlite;
}

QString RecordQueries::time() const
{
    return postgres() ? QStringLiteral("CAST(? AS timestamptz)") : QStringLiteral("?");
}

QVariantList RecordQueries::periodValues(const Period &period, int times) const
{
    QVariantList values;
    for (int i = 0; i < times; ++i)
        values << utcText(period.since) << utcText(period.until);
    return values;
}

bool RecordQueries::run(const QString &sql, const QVariantList &values, QSqlQuery &query)
{
    m_error.clear();
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_error = QStringLiteral("cannot read the records: %1").arg(sqlError(query.lastError()));
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = QStringLiteral("cannot read the records: %1").arg(sqlError(query.lastError()));
        return false;
    }
    return true;
}

QString RecordQueries::dayKey() const
{
    return UnitSummaries::dayKey(dialect());
}

QString RecordQueries::testMark() const
{
    return UnitSummaries::testMark(dialect());
}

namespace {
QString passedOf(const QString &mark)
{
    return QStringLiteral("CASE WHEN substr(%1, length(%1)) = 'P' THEN 1 ELSE 0 END").arg(mark);
}

// The counts of a key's units from their first and last marks. The tests without a serial
// form one group per key that counts as runs only.
const QString UnitCounts =
    QStringLiteral("SUM(CASE WHEN serial <> '' THEN 1 ELSE 0 END),"
                   " SUM(CASE WHEN serial <> '' AND substr(first_mark, length(first_mark)) = 'P'"
                   " THEN 1 ELSE 0 END),"
                   " SUM(CASE WHEN serial <> '' AND substr(last_mark, length(last_mark)) = 'P'"
                   " THEN 1 ELSE 0 END),"
                   " SUM(runs)");

// The period's finished tests.
const QString PeriodTests =
    QStringLiteral("kind = 'test' AND outcome <> 'in progress' AND started_utc >= %1"
                   " AND started_utc < %1");
} // namespace

QString RecordQueries::keyOf(YieldBy by, const QString &prefix) const
{
    switch (by) {
    case YieldBy::Sku:
        return prefix + QStringLiteral("sku");
    case YieldBy::Station:
        return prefix + QStringLiteral("station");
    case YieldBy::Day:
        return UnitSummaries::dayKey(dialect(), prefix);
    case YieldBy::Whole:
        break;
    }
    return QStringLiteral("CAST('' AS text)");
}

QString RecordQueries::yieldSql(YieldBy by, const Period &period, QVariantList *values) const
{
    if (summaries())
        return withPeriod(summaryYieldSql(by, period.since.toUTC().time() == QTime(0, 0) &&
                                                  period.until.toUTC().time() == QTime(0, 0)),
                          period, values);
    // One pass over the period's tests, grouped by unit, then by key.
    *values = periodValues(period, 1);
    return QStringLiteral("WITH units AS ("
                          " SELECT %1 AS key, serial, COUNT(*) AS runs,"
                          " MIN(%2) AS first_mark, MAX(%2) AS last_mark"
                          " FROM records WHERE %3 GROUP BY 1, serial)"
                          " SELECT key, %4 FROM units GROUP BY key ORDER BY key")
        .arg(keyOf(by, {}), testMark(), QString(PeriodTests).arg(time()), UnitCounts);
}

QString RecordQueries::summaryYieldSql(YieldBy by, bool wholeDays) const
{
    QString grouped = UnitSummaries::ByAll;
    if (by == YieldBy::Sku)
        grouped = UnitSummaries::BySku;
    else if (by == YieldBy::Station)
        grouped = UnitSummaries::ByStation;
    else if (by == YieldBy::Day)
        grouped = UnitSummaries::ByDay;
    const QString key = keyOf(by, QStringLiteral("r."));
    const QString mark = UnitSummaries::testMark(dialect(), QStringLiteral("r."));
    // The units with a test in the period ({S} to {U}): those whose tests all lie within it
    // count as their summaries say, summed straight from the index; those with tests on both
    // sides of an edge (few: a unit retested around midnight, or weeks later) are worked out
    // from their records in the period as the records' own query does, each looked up by
    // its serial (CROSS JOIN keeps them the outer loop on SQLite); the tests without a
    // serial count as runs.
    return QStringLiteral(
               "SELECT key, SUM(units), SUM(first_passed), SUM(last_passed), SUM(runs) FROM ("
               "SELECT key, COUNT(*) AS units, SUM(first_passed) AS first_passed,"
               " SUM(last_passed) AS last_passed, SUM(runs) AS runs FROM unit_summaries"
               " WHERE grouped_by = '%1' AND last_started >= {S} AND last_started < {U}"
               " AND first_started >= {S} GROUP BY key"
               " UNION ALL SELECT key, COUNT(*), SUM(%2), SUM(%3), SUM(runs) FROM ("
               "SELECT s.key, COUNT(*) AS runs, MIN(%4) AS first_mark, MAX(%4) AS last_mark"
               " FROM (SELECT key, serial FROM unit_summaries WHERE grouped_by = '%1'"
               " AND last_started >= {S} AND first_started < {U}%6"
               " AND (first_started < {S} OR last_started >= {U})) s CROSS JOIN records r"
               " WHERE r.serial = s.serial AND r.kind = 'test' AND r.outcome <> 'in progress'"
               " AND r.started_utc >= {S} AND r.started_utc < {U} AND %5 = s.key"
               " GROUP BY s.key, s.serial) straddling GROUP BY key"
               " UNION ALL SELECT %5, 0, 0, 0, COUNT(*) FROM records r"
               " WHERE r.serial = '' AND r.kind = 'test' AND r.outcome <> 'in progress'"
               " AND r.started_utc >= {S} AND r.started_utc < {U} GROUP BY 1) parts"
               " GROUP BY key ORDER BY key")
        .arg(grouped, passedOf(QStringLiteral("first_mark")), passedOf(QStringLiteral("last_mark")),
             mark, key,
             // A period of whole UTC days (as they all are) can cut only units tested on
             // several days, which an index of their own holds.
             wholeDays ? QStringLiteral(" AND multi_day = 1") : QString());
}

QString RecordQueries::withPeriod(QString sql, const Period &period, QVariantList *values) const
{
    values->clear();
    const QString since = utcText(period.since), until = utcText(period.until);
    for (qsizetype at = sql.indexOf(u'{'); at >= 0; at = sql.indexOf(u'{', at)) {
        const bool isSince = sql.mid(at, 3) == QLatin1String("{S}");
        values->append(isSince ? since : until);
        sql.replace(at, 3, time());
    }
    return sql;
}

bool RecordQueries::summaries() const
{
    if (m_summaries)
        return *m_summaries;
    // An older records file (read as it is, never migrated by a reader) or a server whose
    // tables an older sync made has no summaries yet, or this role may not read them: the
    // figures then come from the records alone, the same but slower.
    QSqlQuery query(m_db);
    const bool asked = query.exec(
        postgres() ? QStringLiteral("SELECT COALESCE(has_table_privilege("
                                    "to_regclass('unit_summaries'), 'SELECT') AND"
                                    " has_table_privilege(to_regclass('failures'), 'SELECT'),"
                                    " false)")
                   : QStringLiteral("SELECT COUNT(*) = 2 FROM sqlite_schema WHERE type = 'table'"
                                    " AND name IN ('unit_summaries', 'failures')"));
    m_summaries = asked && query.next() && query.value(0).toBool();
    return *m_summaries;
}

QString RecordQueries::overviewSql() const
{
    // PostgreSQL's: one pass over the period's tests groups them by unit within SKU, station,
    // day and the whole period at once (grouping sets, four hash tables fed by one scan),
    // then by key. The grouping's number: 0 SKU, 1 station, 2 day, 3 the whole period.
    return QStringLiteral(
               "WITH units AS (SELECT CASE WHEN GROUPING(sku) = 0 THEN 0"
               " WHEN GROUPING(station) = 0 THEN 1 WHEN GROUPING(day) = 0 THEN 2 ELSE 3 END"
               " AS grouping, COALESCE(sku, station, day, '') AS key, serial,"
               " COUNT(*) AS runs, MIN(mark) AS first_mark, MAX(mark) AS last_mark"
               " FROM (SELECT sku, station, %1 AS day, serial, %2 AS mark"
               " FROM records WHERE %3) tests"
               " GROUP BY GROUPING SETS ((sku, serial), (station, serial), (day, serial),"
               " (serial)))"
               " SELECT grouping, key, %4 FROM units GROUP BY grouping, key"
               " ORDER BY grouping, key")
        .arg(dayKey(), testMark(), QString(PeriodTests).arg(time()), UnitCounts);
}

bool RecordQueries::yieldOverview(const Period &period, YieldOverview *overview)
{
    *overview = YieldOverview();
    if (!postgres() || summaries()) {
        // With the units' summaries each grouping reads its period's units from an index.
        // Without them, SQLite has no grouping sets; sharing one materialised pass between
        // four groupings measured twice as slow there as four passes over the covering index.
        QList<YieldRow> whole;
        if (!yield(YieldBy::Whole, period, &whole) ||
            !yield(YieldBy::Sku, period, &overview->bySku) ||
            !yield(YieldBy::Station, period, &overview->byStation) ||
            !yield(YieldBy::Day, period, &overview->byDay))
            return false;
        if (!whole.isEmpty())
            overview->whole = whole.first();
        return true;
    }
    QSqlQuery query(m_db);
    if (!run(overviewSql(), periodValues(period, 1), query))
        return false;
    while (query.next()) {
        YieldRow row;
        row.key = query.value(1).toString();
        row.units = query.value(2).toLongLong();
        row.firstPassed = query.value(3).toLongLong();
        row.finalPassed = query.value(4).toLongLong();
        row.runs = query.value(5).toLongLong();
        switch (query.value(0).toInt()) {
        case 0:
            overview->bySku.append(row);
            break;
        case 1:
            overview->byStation.append(row);
            break;
        case 2:
            overview->byDay.append(row);
            break;
        default:
            overview->whole = row;
            break;
        }
    }
    return true;
}

bool RecordQueries::yield(YieldBy by, const Period &period, QList<YieldRow> *rows)
{
    rows->clear();
    QSqlQuery query(m_db);
    QVariantList values;
    const QString sql = yieldSql(by, period, &values);
    if (!run(sql, values, query))
        return false;
    while (query.next()) {
        YieldRow row;
        row.key = query.value(0).toString();
        row.units = query.value(1).toLongLong();
        row.firstPassed = query.value(2).toLongLong();
        row.finalPassed = query.value(3).toLongLong();
        row.runs = query.value(4).toLongLong();
        rows->append(row);
    }
    return true;
}

QString RecordQueries::paretoSql() const
{
    if (summaries())
        return QStringLiteral("SELECT kind, context, address, phase, COUNT(*) AS failures"
                              " FROM failures WHERE started_utc >= %1 AND started_utc < %1"
                              " GROUP BY kind, context, address, phase"
                              " ORDER BY failures DESC, kind, context, address, phase")
            .arg(time());
    return QStringLiteral(
               "SELECT 'check' AS kind, c.context, c.address, '' AS phase, COUNT(*) AS failures"
               " FROM records r JOIN checks c ON c.record_id = r.id"
               " WHERE r.started_utc >= %1 AND r.started_utc < %1 AND c.outcome IN %2"
               " GROUP BY c.context, c.address"
               " UNION ALL"
               " SELECT 'phase', '', '', p.name, COUNT(*)"
               " FROM records r JOIN phases p ON p.record_id = r.id"
               " WHERE r.started_utc >= %1 AND r.started_utc < %1 AND p.outcome = 'fail'"
               " GROUP BY p.name"
               " ORDER BY failures DESC, kind, context, address, phase")
        .arg(time(), FailedCheck);
}

bool RecordQueries::pareto(const Period &period, QList<ParetoRow> *rows)
{
    rows->clear();
    QSqlQuery query(m_db);
    if (!run(paretoSql(), periodValues(period, summaries() ? 1 : 2), query))
        return false;
    while (query.next()) {
        ParetoRow row;
        row.kind = query.value(0).toString() == QLatin1String("check") ? ParetoRow::Kind::Check
                                                                       : ParetoRow::Kind::Phase;
        row.context = query.value(1).toString();
        row.address = query.value(2).toString();
        row.phase = query.value(3).toString();
        row.failures = query.value(4).toLongLong();
        rows->append(row);
    }
    return true;
}

bool RecordQueries::unitHistory(const QString &serial, QList<RecordLine> *records)
{
    records->clear();
    QSqlQuery query(m_db);
    if (!run(QStringLiteral("SELECT %1 FROM records WHERE serial = ? ORDER BY started_utc, id")
                 .arg(LineColumns),
             {serial}, query))
        return false;
    appendLines(query, records);
    return true;
}

bool RecordQueries::stationsLast(QList<RecordLine> *records)
{
    records->clear();
    QSqlQuery query(m_db);
    // The stations are found by stepping through the (station, sequence) index, one look-up
    // per station, rather than by reading every record.
    const QString sql =
        QStringLiteral("WITH RECURSIVE stations(name) AS ("
                       " SELECT MIN(station) FROM records"
                       " UNION ALL"
                       " SELECT (SELECT MIN(station) FROM records WHERE station > s.name)"
                       " FROM stations s WHERE s.name IS NOT NULL)"
                       " SELECT %1 FROM stations s JOIN records r ON r.id = ("
                       " SELECT id FROM records WHERE station = s.name"
                       " ORDER BY sequence DESC LIMIT 1)"
                       " ORDER BY r.station")
            .arg(QString(LineColumns)
                     .replace(QStringLiteral(", "), QStringLiteral(", r."))
                     .prepend(QStringLiteral("r.")));
    if (!run(sql, {}, query))
        return false;
    appendLines(query, records);
    return true;
}

RecordQueries::Lookup RecordQueries::record(const QString &id, Record *record)
{
    // Ids are UUIDs; anything else names no record (and PostgreSQL's uuid column would
    // refuse it as an error).
    if (QUuid::fromString(id).isNull() || id.startsWith(u'{'))
        return Lookup::NotFound;
    QSqlQuery query(m_db);
    if (!run(QStringLiteral("SELECT %1 FROM records WHERE id = ?")
                 .arg(joinedNames(recordValueNames(true))),
             {id.toLower()}, query))
        return Lookup::Failed;
    if (!query.next())
        return Lookup::NotFound;
    Record &r = *record;
    r = Record();
    ColumnReader(query, recordColumns()).read(query, &r);

    const QVariantList idValue{r.id};
    auto readList = [&](const QString &table, auto columns, auto *rows) {
        if (!run(QStringLiteral("SELECT %1 FROM %2 WHERE record_id = ? ORDER BY position")
                     .arg(joinedNames(columnNames(columns)), table),
                 idValue, query))
            return false;
        const ColumnReader reader(query, columns);
        while (query.next())
            reader.read(query, &rows->emplace_back());
        return true;
    };
    if (!readList(QStringLiteral("inputs"), inputColumns(), &r.inputs) ||
        !readList(QStringLiteral("checks"), checkColumns(), &r.checks) ||
        !readList(QStringLiteral("phases"), phaseColumns(), &r.phases))
        return Lookup::Failed;
    // A page shows a few megabytes of a record at most, however long its log.
    boundValues(&r);
    return Lookup::Found;
}

QList<RecordQueries::Statement> RecordQueries::statements(const Period &period) const
{
    QList<Statement> list;
    for (const auto &[name, by] :
         {std::pair{"yield by SKU", YieldBy::Sku}, std::pair{"yield by station", YieldBy::Station},
          std::pair{"yield by day", YieldBy::Day},
          std::pair{"yield of the whole period", YieldBy::Whole}}) {
        Statement statement{QLatin1String(name), {}, {}};
        statement.sql = yieldSql(by, period, &statement.values);
        list.append(statement);
    }
    if (postgres() && !summaries())
        list.append(
            {QStringLiteral("the overview's yields"), overviewSql(), periodValues(period, 1)});
    list.append({QStringLiteral("pareto"), paretoSql(), periodValues(period, summaries() ? 1 : 2)});
    return list;
}

QStringList RecordQueries::serverIndexes()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS records_tests ON records"
                       " (kind, started_utc, serial, verdict, outcome, sku, station, id)"),
        // The Pareto's period: the ids of its records from the index alone, to match
        // against the failed checks, rather than a look-up in the table for each failure.
        QStringLiteral("CREATE INDEX IF NOT EXISTS records_period ON records (started_utc, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS checks_failed ON checks"
                       " (record_id, context, address)"
                       " WHERE outcome IN ('fail', 'no reply', 'error')"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS phases_failed ON phases (record_id, name)"
                       " WHERE outcome = 'fail'"),
    };
}

} // namespace Records
