/*
 * Answers the line's yield, Pareto, drill-down, station and record look-ups with SQL written once
 * for SQLite and PostgreSQL; postgres() chooses only a time cast and a way to name a day. Each
 * query text carries scope tokens such as {S} or {K}, which bound() turns into positional
 * parameters in text order. run() then prepares, binds and executes the query, leaving a reason in
 * m_error on failure. The yield figures come from one grouped query over the tests' list: the
 * summary table when summaries() finds it readable, or the same list built from records.
 * yieldOverview folds that query's rows into whole, SKU, station and day totals. Record listings
 * all go through appendLines, and whether the summaries exist is asked once per object and then
 * cached.
 */
#include "records/recordqueries.h"

#include "records/columnsql.h"
#include "records/readonlyrecords.h"
#include "records/serverconnection.h"
#include "records/unitsummaries.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace Records {

// Stands for an empty SKU on both sides: bound() turns a filter of this value into the empty
// string, and yieldOverview files rows with an empty SKU under this key.
const QString NoSku = QStringLiteral("(none)");

namespace {
// What a failed check answered: a wrong word, no answer, an error on the way.
const QString FailedCheck = QStringLiteral("('fail', 'no reply', 'error')");

QString sqlError(const QSqlError &error)
{
    return sqlErrorText(error);
}

// The columns every listing selects for appendLines, which also reads the outcome column back by
// name as its stored text.
const QString LineColumns =
    QStringLiteral("id, kind, station, sequence, serial, sku, started_utc, outcome, verdict");

// Puts the prefix before every column: "id, kind" with "r." becomes "r.id, r.kind". The copy is
// needed because QString::replace changes the string it is called on.
QString prefixed(const QString &columns, const QString &prefix)
{
    return prefix + QString(columns).replace(QStringLiteral(", "), QStringLiteral(", ") + prefix);
}

// A finished test that reached no verdict on the module.
QString incompleteTest(const QString &prefix)
{
    // The prefix fills all three %1s, so "r." qualifies kind and both outcome tests alike; %2 is
    // the list of outcomes that reached a verdict.
    return QStringLiteral("%1kind = 'test' AND %1outcome <> 'in progress' AND %1outcome NOT IN %2")
        .arg(prefix, UnitSummaries::testedOutcomes());
}

// Picks the grouping whose previous and next columns find a unit's neighbouring test: within SKU
// and station when both filters are set, and within everything when neither is.
UnitSummaries::Within within(bool bySku, bool byStation)
{
    using W = UnitSummaries::Within;
    if (bySku && byStation)
        return W::SkuStation;
    if (bySku)
        return W::Sku;
    return byStation ? W::Station : W::All;
}

// Makes a condition a 0 or 1 that can be summed, or multiplied by passed, in figuresSql.
QString flag(const QString &condition)
{
    return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition);
}
} // namespace

// By default last is the day after today in the zone and first is seven days before it. With today
// as day D, the period is therefore from D-6 at midnight up to D+1 at midnight, in the zone.
bool periodFromDays(const QString &since, const QString &until, const QDateTime &now,
                    Period *period, QString *why, const QTimeZone &zone)
{
    // Writes the parsed day into *date and fills *why only when the text is not a valid yyyy-MM-dd
    // day.
    auto day = [why](const QString &name, const QString &text, QDate *date) {
        *date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date->isValid())
            return true;
        *why = QStringLiteral("%1 must be a day as YYYY-MM-DD, not \"%2\"").arg(name, text);
        return false;
    };
    QDate last = now.toTimeZone(zone).date().addDays(1);
    if (!until.isEmpty() && !day(QStringLiteral("until"), until, &last))
        return false;
    // Taken from last after until is parsed, so giving only until yields the seven days before it.
    QDate first = last.addDays(-7);
    if (!since.isEmpty() && !day(QStringLiteral("since"), since, &first))
        return false;
    // Equal days are refused too, since until is exclusive and nothing would lie between them.
    if (first >= last) {
        *why = QStringLiteral("the period is empty: since %1 is not before until %2")
                   .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        return false;
    }
    // Midnight of each day in the zone, converted to UTC, so that the edges compare directly with
    // the records' UTC start times.
    period->since = QDateTime(first, QTime(0, 0), zone).toUTC();
    period->until = QDateTime(last, QTime(0, 0), zone).toUTC();
    period->zone = zone;
    return true;
}

QDate firstDay(const Period &period)
{
    return period.since.toTimeZone(period.zone).date();
}

QDate lastDay(const Period &period)
{
    // until is exclusive, so stepping back one second from its midnight gives the day before it: a
    // period ending at the start of day D reports D-1 as its last day.
    return period.until.toTimeZone(period.zone).addSecs(-1).date();
}

bool yieldByFromText(const QString &text, YieldBy *by)
{
    // Any other text, including "whole", returns false and leaves *by as it was.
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
    // No units means no yield rather than zero; otherwise, for example, 3 first passes of 4 units
    // give 0.75.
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
    // An empty yield becomes JSON null, so that a consumer can tell "no units" from a yield of 0.
    auto fraction = [](const std::optional<double> &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    return {{QStringLiteral("key"), row.key},
            {QStringLiteral("units"), row.units},
            {QStringLiteral("firstPassYield"), fraction(row.firstPassYield())},
            {QStringLiteral("finalYield"), fraction(row.finalYield())},
            {QStringLiteral("firstPassUnits"), row.firstPassed},
            {QStringLiteral("finalPassUnits"), row.finalPassed},
            {QStringLiteral("runs"), row.runs},
            {QStringLiteral("incompleteRuns"), row.incompleteRuns}};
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
    // Under PostgreSQL a time bound as text is cast to timestamptz in the SQL; SQLite takes the
    // bound value as it is.
    return postgres() ? QStringLiteral("CAST(? AS timestamptz)") : QStringLiteral("?");
}

bool RecordQueries::run(const QString &sql, const QVariantList &values, QSqlQuery &query)
{
    m_error.clear();
    // Every reader here walks its results once, so no backward scrolling is needed.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_error = QStringLiteral("cannot read the records: %1").arg(sqlError(query.lastError()));
        return false;
    }
    // Values bind positionally, so their order must match the order of the ? marks in the text;
    // bound() and failedRecords keep that order.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = QStringLiteral("cannot read the records: %1").arg(sqlError(query.lastError()));
        return false;
    }
    return true;
}

void RecordQueries::appendLines(QSqlQuery &query, QList<RecordLine> *records) const
{
    // The reader is built once for the result's columns. outcomeName keeps the stored text, beside
    // the Outcome that the reader parsed.
    const ColumnReader reader(query, recordColumns());
    while (query.next()) {
        Record r;
        reader.read(query, &r);
        records->append({r.id, r.kind, r.station, r.sequence, r.serial, r.sku, r.started, r.outcome,
                         r.verdict, query.value(QStringLiteral("outcome")).toString()});
    }
}

bool RecordQueries::summaries() const
{
    // Asked once per object and kept in the mutable m_summaries, so tables made later are not seen
    // by this object.
    if (m_summaries)
        return *m_summaries;
    // An older records file (read as it is, never migrated by a reader) or a server whose
    // tables an older sync made has no list of tests yet, or this role may not read it: the
    // figures then come from the records alone, the same but slower.
    QSqlQuery query(m_db);
    // On PostgreSQL, to_regclass gives NULL for a missing table, and COALESCE turns the resulting
    // NULL into false. On SQLite, both tables must be listed in sqlite_schema. A failed exec also
    // counts as no summaries.
    const bool asked = query.exec(
        postgres() ? QStringLiteral("SELECT COALESCE(has_table_privilege("
                                    "to_regclass('test_runs'), 'SELECT') AND"
                                    " has_table_privilege(to_regclass('failures'), 'SELECT'),"
                                    " false)")
                   : QStringLiteral("SELECT COUNT(*) = 2 FROM sqlite_schema WHERE type = 'table'"
                                    " AND name IN ('test_runs', 'failures')"));
    m_summaries = asked && query.next() && query.value(0).toBool();
    return *m_summaries;
}

QString RecordQueries::source() const
{
    if (summaries())
        return UnitSummaries::Table;
    // The same list built from records, aliased "listed" so that it can stand wherever figuresSql
    // and units write FROM %1.
    return UnitSummaries::fromRecords(postgres() ? UnitSummaries::Dialect::Postgres
                                                 : UnitSummaries::Dialect::Sqlite) +
           QStringLiteral(" AS listed");
}

QString RecordQueries::dayOf(const QString &column, const Period &period) const
{
    const QByteArray zoneId = period.zone.id();
    if (postgres()) {
        // Our own zone names (checked against the zones known here): letters, digits, "_",
        // "+", "-" and "/".
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+/-]+$"));
        // The zone's name is written into the SQL text, so UTC, or any id outside the plain
        // pattern, is written as 'UTC'.
        const QString name =
            period.zone == QTimeZone::utc() || !plain.match(QString::fromLatin1(zoneId)).hasMatch()
                ? QStringLiteral("UTC")
                : QString::fromLatin1(zoneId);
        // A date, not a text: several times quicker to make for each test than to_char.
        return QStringLiteral("CAST(%1 AT TIME ZONE '%2' AS date)").arg(column, name);
    }
    // SQLite knows no zones: the list's times (milliseconds) cut into days, with the
    // period's stretches of one offset each, edge by edge. The day is a number (days since
    // 1970), named when it is read.
    const QDateTime from = period.since.addDays(-1), to = period.until.addDays(1);
    auto shifted = [&](int offset) {
        // The offset is in seconds and the column in milliseconds. For example, an offset of +3600
        // gives ((col + 3600000) / 86400000), an integer division that yields local days since
        // 1970.
        return QStringLiteral("((%1 + %2) / 86400000)").arg(column).arg(qint64(offset) * 1000);
    };
    const QTimeZone::OffsetDataList changes = period.zone.transitions(from, to);
    // Without a change of offset in the range, one shift (the offset at since) serves every time.
    if (changes.isEmpty())
        return shifted(period.zone.offsetFromUtc(period.since));
    QString sql = QStringLiteral("CASE");
    // Each WHEN covers the times before a change, with the offset in force before it; ELSE covers
    // the times after the last change. With one change at T, this gives CASE WHEN col < T THEN
    // shift(old) ELSE shift(new) END.
    int offset = period.zone.offsetFromUtc(from);
    for (const QTimeZone::OffsetData &change : changes) {
        sql += QStringLiteral(" WHEN %1 < %2 THEN %3")
                   .arg(column)
                   .arg(change.atUtc.toMSecsSinceEpoch())
                   .arg(shifted(offset));
        offset = change.offsetFromUtc;
    }
    return sql + QStringLiteral(" ELSE %1 END").arg(shifted(offset));
}

QString RecordQueries::scopeCondition(const Scope &scope, const QString &prefix, bool listed) const
{
    // listed selects the tests' list, whose edges are {A} and {B} (milliseconds on SQLite);
    // otherwise the records table is used, with {S} and {U}.
    QString sql = listed ? QStringLiteral("%1started_utc >= {A} AND %1started_utc < {B}")
                         : QStringLiteral("%1started_utc >= {S} AND %1started_utc < {U}");
    sql = sql.arg(prefix);
    // A filter is added only when it is set; a NoSku filter is set and matches the empty SKU once
    // bound.
    if (scope.sku)
        sql += QStringLiteral(" AND %1sku = {K}").arg(prefix);
    if (scope.station)
        sql += QStringLiteral(" AND %1station = {T}").arg(prefix);
    return sql;
}

QString RecordQueries::bound(QString sql, const Scope &scope, QVariantList *values) const
{
    values->clear();
    // A test without a SKU has an empty one, never NULL (which a null QString would bind).
    const QString sku =
        scope.sku.value_or(QString()) == NoSku ? QStringLiteral("") : scope.sku.value_or(QString());
    // Only three-character tokens of the form {X} are taken; any other brace, or an unknown
    // letter, is left in the text as it stands.
    for (qsizetype at = sql.indexOf(u'{'); at >= 0; at = sql.indexOf(u'{', at + 1)) {
        if (at + 2 >= sql.size() || sql[at + 2] != u'}')
            continue;
        const QChar token = sql[at + 1];
        QString placeholder = QStringLiteral("?");
        if (token == u'S' || token == u'U') {
            values->append(utcText(token == u'S' ? scope.period.since : scope.period.until));
            placeholder = time();
        } else if ((token == u'A' || token == u'B') && !postgres()) {
            values->append(
                (token == u'A' ? scope.period.since : scope.period.until).toMSecsSinceEpoch());
        } else if (token == u'A' || token == u'B') {
            values->append(utcText(token == u'A' ? scope.period.since : scope.period.until));
            placeholder = time();
        } else if (token == u'K') {
            values->append(sku);
        } else if (token == u'T') {
            values->append(scope.station.value_or(QString()));
        } else {
            continue;
        }
        // The search resumes one character after the placeholder's start; neither placeholder
        // contains a brace, so nothing is read twice.
        sql.replace(at, 3, placeholder);
    }
    return sql;
}

QString RecordQueries::figuresSql(const Scope &scope) const
{
    using namespace UnitSummaries;
    const bool sku = scope.sku.has_value(), station = scope.station.has_value();
    const QString day = dayOf(QStringLiteral("started_utc"), scope.period);
    // Whether a test is its unit's first (last) in the scope: the unit's test before it
    // started before the scope (after: after it). The file keeps numbers that make this one
    // comparison (see previousColumn); the server's NULLs are asked for.
    const bool file = !postgres();
    // Only tests that reached a verdict and carry a serial count as units.
    const QString counted = QStringLiteral("tested = 1 AND serial <> ''");
    auto first = [&](Within w) {
        // In the file the comparison itself is already 0 or 1. On the server a NULL neighbour
        // means there is no other test, so the test is first (or last), provided it counts at all.
        return file ? QStringLiteral("(%1 < {A})").arg(previousColumn(w))
                    : flag(QStringLiteral("%1 AND (%2 IS NULL OR %2 < {A})")
                               .arg(counted, previousColumn(w)));
    };
    auto last = [&](Within w) {
        return file ? QStringLiteral("(%1 >= {B})").arg(nextColumn(w))
                    : flag(QStringLiteral("%1 AND (%2 IS NULL OR %2 >= {B})")
                               .arg(counted, nextColumn(w)));
    };
    // Per day: the test before started on an earlier day (after: on a later one).
    const Within whole = within(sku, station);
    const QString before = previousColumn(whole), after = nextColumn(whole);
    // Per day, a test is its unit's first when the previous test fell on an earlier day; on the
    // server, when the previous test is NULL or on a different day.
    const QString dayFirst =
        file ? QStringLiteral("(%1 < %2)").arg(dayOf(before, scope.period), day)
             : flag(QStringLiteral("%1 AND (%2 IS NULL OR %3 <> %4)")
                        .arg(counted, before, dayOf(before, scope.period), day));
    const QString dayLast = file ? QStringLiteral("(%1 > %2)").arg(dayOf(after, scope.period), day)
                                 : flag(QStringLiteral("%1 AND (%2 IS NULL OR %3 <> %4)")
                                            .arg(counted, after, dayOf(after, scope.period), day));
    // Per test: whether it is its unit's first (f) and last (l) in the whole scope (w), its
    // SKU's (k), its station's (s) and its day's (d); summed per day, SKU and station, and
    // those sums summed again per grouping.
    QString sums;
    // The four groups make columns 5-7 (whole), 8-10 (SKU), 11-13 (station) and 14-16 (day). Each
    // group gives units, first passes and final passes, at the offsets yieldOverview reads.
    for (const char *g : {"w", "k", "s", "d"})
        sums += QStringLiteral(", SUM(%1f), SUM(%1f * passed), SUM(%1l * passed)")
                    .arg(QLatin1String(g));
    // The nine-argument arg() fills %1 through %9. The remaining %10, %11 and %12 are then the
    // lowest left, so the second arg() fills them in order.
    return QStringLiteral("SELECT day, sku, station, COUNT(*), COUNT(*) - SUM(tested)%1 FROM ("
                          "SELECT %2 AS day, sku, station, tested, passed,"
                          " %3 AS wf, %4 AS wl, %5 AS kf, %6 AS kl, %7 AS sf, %8 AS sl, %9 AS df,"
                          " %10 AS dl FROM %11 WHERE %12) tests GROUP BY day, sku, station")
        .arg(sums, day, first(whole), last(whole), first(within(true, station)),
             last(within(true, station)), first(within(sku, true)), last(within(sku, true)),
             dayFirst)
        .arg(dayLast, source(), scopeCondition(scope, {}, true));
}

bool RecordQueries::yieldOverview(const Scope &scope, YieldOverview *overview)
{
    *overview = YieldOverview();
    QSqlQuery query(m_db);
    QVariantList values;
    const QString sql = bound(figuresSql(scope), scope, &values);
    if (!run(sql, values, query))
        return false;
    QMap<QString, YieldRow> bySku, byStation, byDay;
    // at is the group's first column: its units, with the first and final passes after it.
    auto add = [&query](YieldRow &row, int at, qint64 runs, qint64 incomplete) {
        row.units += query.value(at).toLongLong();
        row.firstPassed += query.value(at + 1).toLongLong();
        row.finalPassed += query.value(at + 2).toLongLong();
        row.runs += runs;
        row.incompleteRuns += incomplete;
    };
    while (query.next()) {
        // Runs and incomplete runs are per row, not per group, so the same counts go into each of
        // the four groupings.
        const qint64 runs = query.value(3).toLongLong();
        const qint64 incomplete = query.value(4).toLongLong();
        const QString sku = query.value(1).toString();
        add(overview->whole, 5, runs, incomplete);
        // An empty SKU is filed under NoSku, which a later SKU filter can name again.
        add(bySku[sku.isEmpty() ? NoSku : sku], 8, runs, incomplete);
        add(byStation[query.value(2).toString()], 11, runs, incomplete);
        // SQLite's day is its number since 1970.
        const QString day =
            postgres()
                ? query.value(0).toDate().toString(Qt::ISODate)
                : QDate(1970, 1, 1).addDays(query.value(0).toLongLong()).toString(Qt::ISODate);
        add(byDay[day], 14, runs, incomplete);
    }
    // QMap iterates in key order, so rows come sorted by key, and ISO days sort in date order.
    auto rows = [](const QMap<QString, YieldRow> &map, QList<YieldRow> *list) {
        for (auto it = map.begin(); it != map.end(); ++it) {
            list->append(it.value());
            list->last().key = it.key();
        }
    };
    rows(bySku, &overview->bySku);
    rows(byStation, &overview->byStation);
    rows(byDay, &overview->byDay);
    return true;
}

bool RecordQueries::yield(YieldBy by, const Scope &scope, QList<YieldRow> *rows)
{
    rows->clear();
    YieldOverview overview;
    if (!yieldOverview(scope, &overview))
        return false;
    switch (by) {
    case YieldBy::Sku:
        *rows = overview.bySku;
        break;
    case YieldBy::Station:
        *rows = overview.byStation;
        break;
    case YieldBy::Day:
        *rows = overview.byDay;
        break;
    case YieldBy::Whole:
        // An empty scope gives no whole row at all, rather than a row of zeros.
        if (overview.whole.runs > 0)
            rows->append(overview.whole);
        break;
    }
    return true;
}

QString RecordQueries::paretoSql(const Scope &scope) const
{
    // The failures table serves only the whole period, since its query has no SKU or station
    // filter; a filtered scope reads records with their checks and phases.
    if (summaries() && !scope.sku && !scope.station)
        return QStringLiteral("SELECT kind, context, address, phase, COUNT(*) AS failures"
                              " FROM failures WHERE started_utc >= {S} AND started_utc < {U}"
                              " GROUP BY kind, context, address, phase"
                              " ORDER BY failures DESC, kind, context, address, phase");
    const QString where = scopeCondition(scope, QStringLiteral("r."));
    return QStringLiteral(
               "SELECT 'check' AS kind, c.context, c.address, '' AS phase, COUNT(*) AS failures"
               " FROM records r JOIN checks c ON c.record_id = r.id"
               " WHERE %1 AND c.outcome IN %2"
               " GROUP BY c.context, c.address"
               " UNION ALL"
               " SELECT 'phase', '', '', p.name, COUNT(*)"
               " FROM records r JOIN phases p ON p.record_id = r.id"
               " WHERE %1 AND p.outcome = 'fail'"
               " GROUP BY p.name"
               " ORDER BY failures DESC, kind, context, address, phase")
        .arg(where, FailedCheck);
}

bool RecordQueries::pareto(const Scope &scope, QList<ParetoRow> *rows)
{
    rows->clear();
    QSqlQuery query(m_db);
    QVariantList values;
    const QString sql = bound(paretoSql(scope), scope, &values);
    if (!run(sql, values, query))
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

bool RecordQueries::units(const Scope &scope, UnitsResult result, QList<UnitLine> *units)
{
    units->clear();
    QSqlQuery query(m_db);
    QVariantList values;
    // Within the scope a unit's first test is its earliest there, its last its latest.
    const QString sql =
        bound(QStringLiteral("SELECT serial, sku, station, started_utc, record_id, passed FROM %1"
                             " WHERE %2 AND tested = 1 AND serial <> ''"
                             " ORDER BY serial, started_utc, record_id")
                  .arg(source(), scopeCondition(scope, {}, true)),
              scope, &values);
    if (!run(sql, values, query))
        return false;
    // FirstFail drops units whose first test passed, FinalFail those whose last test passed; All
    // keeps every unit.
    auto keep = [&](const UnitLine &unit) {
        if ((result == UnitsResult::FirstFail && unit.first.passed) ||
            (result == UnitsResult::FinalFail && unit.last.passed))
            return;
        units->append(unit);
    };
    UnitLine unit;
    while (query.next()) {
        const QString serial = query.value(0).toString();
        const QDateTime started =
            postgres()
                ? query.value(3).toDateTime()
                : QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong(), QTimeZone::utc());
        const UnitLine::Test test{query.value(4).toString(), query.value(2).toString(),
                                  started.toUTC(), query.value(5).toInt() == 1};
        // A new serial flushes the unit before it and starts with this test as both first and
        // last; the tests==0 check also covers the very first row.
        if (serial != unit.serial || unit.tests == 0) {
            if (unit.tests > 0)
                keep(unit);
            unit = UnitLine{serial, query.value(1).toString(), test, test, 0};
        }
        unit.last = test;
        ++unit.tests;
    }
    // The final unit is flushed here, since no following serial triggers it inside the loop.
    if (unit.tests > 0)
        keep(unit);
    return true;
}

bool RecordQueries::incompleteRuns(const Scope &scope, QList<RecordLine> *records)
{
    records->clear();
    QSqlQuery query(m_db);
    QVariantList values;
    const QString sql = bound(QStringLiteral("SELECT %1 FROM records WHERE %2 AND %3"
                                             " ORDER BY started_utc, id")
                                  .arg(LineColumns, incompleteTest({}), scopeCondition(scope)),
                              scope, &values);
    if (!run(sql, values, query))
        return false;
    appendLines(query, records);
    return true;
}

bool RecordQueries::failedRecords(const Scope &scope, const ParetoRow &failure,
                                  QList<RecordLine> *records)
{
    records->clear();
    QSqlQuery query(m_db);
    QVariantList values;
    const bool check = failure.kind == ParetoRow::Kind::Check;
    // The subquery has its own ? marks, which bound() leaves alone.
    const QString failed =
        check ? QStringLiteral("SELECT 1 FROM checks c WHERE c.record_id = r.id AND c.outcome"
                               " IN %1 AND c.context = ? AND c.address = ?")
                    .arg(FailedCheck)
              : QStringLiteral("SELECT 1 FROM phases p WHERE p.record_id = r.id AND"
                               " p.outcome = 'fail' AND p.name = ?");
    const QString sql = bound(QStringLiteral("SELECT %1 FROM records r WHERE %2 AND EXISTS (%3)"
                                             " ORDER BY r.started_utc, r.id")
                                  .arg(prefixed(LineColumns, QStringLiteral("r.")),
                                       scopeCondition(scope, QStringLiteral("r.")), failed),
                              scope, &values);
    // These come after bound()'s values because the EXISTS text follows the scope condition, so
    // its ? marks are the last in the statement.
    if (check)
        values << failure.context << failure.address;
    else
        values << failure.phase;
    if (!run(sql, values, query))
        return false;
    appendLines(query, records);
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

bool RecordQueries::stations(const QDateTime &now, QList<StationLine> *stations)
{
    stations->clear();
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
            .arg(prefixed(LineColumns, QStringLiteral("r.")));
    // Each recursive step yields the next station name above the previous one, and the step after
    // the greatest yields NULL and stops. The join then takes each station's record with the
    // highest sequence.
    QList<RecordLine> lines;
    if (!run(sql, {}, query))
        return false;
    appendLines(query, &lines);
    // A station absent from the last hour gets 0 from value()'s default.
    QMap<QString, qint64> lastHour;
    // Grouped by an expression, not the column: SQLite would otherwise walk every record in
    // the (station, sequence) index's order rather than the last hour's from records_started.
    if (!run(QStringLiteral("SELECT station || '', COUNT(*) FROM records WHERE started_utc >= %1"
                            " GROUP BY station || ''")
                 .arg(time()),
             {utcText(now.addSecs(-3600))}, query))
        return false;
    while (query.next())
        lastHour.insert(query.value(0).toString(), query.value(1).toLongLong());
    for (const RecordLine &line : lines)
        stations->append({line, lastHour.value(line.station)});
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
    // Reset first, so that nothing from an earlier use of *record survives.
    Record &r = *record;
    r = Record();
    ColumnReader(query, recordColumns()).read(query, &r);

    const QVariantList idValue{r.id};
    // Reuses the query once the main row is read. Each child row is appended empty and filled by
    // the reader, in stored position order.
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
    // A failure here returns Failed with *record only partly filled.
    if (!readList(QStringLiteral("inputs"), inputColumns(), &r.inputs) ||
        !readList(QStringLiteral("checks"), checkColumns(), &r.checks) ||
        !readList(QStringLiteral("phases"), phaseColumns(), &r.phases))
        return Lookup::Failed;
    // A page shows a few megabytes of a record at most, however long its log.
    boundValues(&r);
    return Lookup::Found;
}

QList<RecordQueries::Statement> RecordQueries::statements(const Scope &scope) const
{
    QList<Statement> list;
    // The same bound texts that yieldOverview and pareto run, so a plan reflects the real queries.
    Statement figures{QStringLiteral("the yields"), {}, {}};
    figures.sql = bound(figuresSql(scope), scope, &figures.values);
    Statement failures{QStringLiteral("pareto"), {}, {}};
    failures.sql = bound(paretoSql(scope), scope, &failures.values);
    return {figures, failures};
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
