#include "records/recordqueries.h"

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
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// SQLite keeps times as ISO 8601 texts in UTC, PostgreSQL as timestamptz.
QDateTime timeFrom(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC();
    return utcFromText(value.toString());
}

RecordLine lineFrom(const QSqlQuery &row)
{
    RecordLine line;
    line.id = row.value(0).toString();
    kindFromText(row.value(1).toString(), &line.kind);
    line.station = row.value(2).toString();
    line.sequence = row.value(3).toLongLong();
    line.serial = row.value(4).toString();
    line.sku = row.value(5).toString();
    line.started = timeFrom(row.value(6));
    outcomeFromText(row.value(7).toString(), &line.outcome);
    verdictFromText(row.value(8).toString(), &line.verdict);
    return line;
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
    return postgres() ? QStringLiteral("to_char(started_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD')")
                      : QStringLiteral("substr(started_utc, 1, 10)");
}

QString RecordQueries::testMark() const
{
    // A test's mark is its start, its id and P (passed) or F, so that the smallest and the
    // largest mark of a unit end in the verdicts of its first and last test.
    // On PostgreSQL the start is its microseconds since 1970 as 17 digits, in the same order
    // as the time and several times cheaper to make than a formatted time (the double of
    // date_part holds the microseconds of these years to well under half of one), and the
    // marks are compared byte by byte (COLLATE "C"): the locale's rules are many times
    // slower and change nothing for these texts.
    if (postgres())
        return QStringLiteral(
            "(lpad(CAST(CAST(date_part('epoch', started_utc) * 1000000 AS bigint) AS text), 17,"
            " '0') || id || CASE WHEN verdict = 'pass' THEN 'P' ELSE 'F' END) COLLATE \"C\"");
    return QStringLiteral(
        "(started_utc || id || CASE WHEN verdict = 'pass' THEN 'P' ELSE 'F' END)");
}

namespace {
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

QString RecordQueries::yieldSql(YieldBy by) const
{
    QString key;
    switch (by) {
    case YieldBy::Sku:
        key = QStringLiteral("sku");
        break;
    case YieldBy::Station:
        key = QStringLiteral("station");
        break;
    case YieldBy::Day:
        key = dayKey();
        break;
    case YieldBy::Whole:
        key = QStringLiteral("CAST('' AS text)");
        break;
    }
    // One pass over the period's tests, grouped by unit, then by key.
    return QStringLiteral("WITH units AS ("
                          " SELECT %1 AS key, serial, COUNT(*) AS runs,"
                          " MIN(%2) AS first_mark, MAX(%2) AS last_mark"
                          " FROM records WHERE %3 GROUP BY 1, serial)"
                          " SELECT key, %4 FROM units GROUP BY key ORDER BY key")
        .arg(key, testMark(), QString(PeriodTests).arg(time()), UnitCounts);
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
    if (!postgres()) {
        // SQLite has no grouping sets; sharing one materialised pass between four groupings
        // measured twice as slow there as four passes over the covering index.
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
    if (!run(yieldSql(by), periodValues(period, 1), query))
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
    if (!run(paretoSql(), periodValues(period, 2), query))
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
    while (query.next())
        records->append(lineFrom(query));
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
    while (query.next())
        records->append(lineFrom(query));
    return true;
}

RecordQueries::Lookup RecordQueries::record(const QString &id, Record *record)
{
    // Ids are UUIDs; anything else names no record (and PostgreSQL's uuid column would
    // refuse it as an error).
    if (QUuid::fromString(id).isNull() || id.startsWith(u'{'))
        return Lookup::NotFound;
    QSqlQuery query(m_db);
    if (!run(QStringLiteral("SELECT id, schema_version, kind, station, sequence, operator, tool,"
                            " tool_version, retry_of, port, device, identification, sku, serial,"
                            " started_utc, ended_utc, utc_offset_s, duration_ms, outcome,"
                            " verdict, error, log FROM records WHERE id = ?"),
             {id.toLower()}, query))
        return Lookup::Failed;
    if (!query.next())
        return Lookup::NotFound;
    Record &r = *record;
    r = Record();
    r.id = query.value(0).toString();
    r.schemaVersion = query.value(1).toInt();
    kindFromText(query.value(2).toString(), &r.kind);
    r.station = query.value(3).toString();
    r.sequence = query.value(4).toLongLong();
    r.operatorName = query.value(5).toString();
    r.tool = query.value(6).toString();
    r.toolVersion = query.value(7).toString();
    r.retryOf = query.value(8).toString();
    r.port = query.value(9).toString();
    r.device = query.value(10).toString();
    r.identification = query.value(11).toString();
    r.sku = query.value(12).toString();
    r.serial = query.value(13).toString();
    r.started = timeFrom(query.value(14));
    r.ended = timeFrom(query.value(15));
    r.utcOffsetSeconds = query.value(16).toInt();
    r.durationMs = query.value(17).toLongLong();
    outcomeFromText(query.value(18).toString(), &r.outcome);
    verdictFromText(query.value(19).toString(), &r.verdict);
    r.error = query.value(20).toString();
    r.log = query.value(21).toString();

    const QVariantList idValue{r.id};
    if (!run(QStringLiteral("SELECT role, name, size, sha256 FROM inputs WHERE record_id = ?"
                            " ORDER BY position"),
             idValue, query))
        return Lookup::Failed;
    while (query.next())
        r.inputs.append({query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toLongLong(), query.value(3).toString()});
    if (!run(QStringLiteral("SELECT command, context, address, expected, read_value, outcome"
                            " FROM checks WHERE record_id = ? ORDER BY position"),
             idValue, query))
        return Lookup::Failed;
    while (query.next())
        r.checks.append({query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toString(), query.value(5).toString()});
    if (!run(QStringLiteral("SELECT name, outcome, checks, words, first_failing_address"
                            " FROM phases WHERE record_id = ? ORDER BY position"),
             idValue, query))
        return Lookup::Failed;
    while (query.next())
        r.phases.append({query.value(0).toString(), query.value(1).toString(),
                         query.value(2).toInt(), query.value(3).toLongLong(),
                         query.value(4).toString()});
    return Lookup::Found;
}

QList<RecordQueries::Statement> RecordQueries::statements(const Period &period) const
{
    QList<Statement> list{
        {QStringLiteral("yield by SKU"), yieldSql(YieldBy::Sku), periodValues(period, 1)},
        {QStringLiteral("yield by station"), yieldSql(YieldBy::Station), periodValues(period, 1)},
        {QStringLiteral("yield by day"), yieldSql(YieldBy::Day), periodValues(period, 1)},
    };
    if (postgres())
        list.append(
            {QStringLiteral("the overview's yields"), overviewSql(), periodValues(period, 1)});
    list.append({QStringLiteral("pareto"), paretoSql(), periodValues(period, 2)});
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
