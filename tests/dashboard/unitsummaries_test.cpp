#include "records/recordqueries.h"
#include "records/recordsource.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <random>

// The line's figures against the definitions, worked out here again from the records
// themselves the slow and obvious way, on generated records (seeded): units retested days
// or weeks apart across every period's edges, at other stations, some under a second SKU,
// runs that ended before a verdict, tests without a serial or SKU, tests still in progress;
// for periods, filters and zones drawn at random, from the file's list of tests (kept by
// its triggers as runs end) and from the records alone (an older file without the list).

using namespace Records;

namespace {

// Spans the end of summer time in Europe (2026-10-25) and in America (2026-11-01).
const QDateTime Day1(QDate(2026, 10, 20), QTime(0, 0), Qt::UTC);
constexpr int Days = 24;
// Makes a file the layout an older program made, before the lists of tests and failures.
const char *const BeforeTheList[] = {"DROP TABLE test_runs",
                                     "DROP TABLE failures",
                                     "DROP TRIGGER records_test_runs_finish",
                                     "DROP TRIGGER records_test_runs_insert",
                                     "DROP TRIGGER checks_failures",
                                     "DROP TRIGGER phases_failures",
                                     "PRAGMA user_version = 5"};

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                 << query.lastError().text().toStdString();
}

// A record as the independent count reads it.
struct Row
{
    QString id, kind, serial, sku, station, outcome, verdict;
    QDateTime started;
};

QList<Row> readRows(QSqlDatabase db)
{
    QList<Row> rows;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec("SELECT id, kind, serial, sku, station, outcome, verdict, started_utc"
                           " FROM records"));
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     query.value(2).toString(), query.value(3).toString(),
                     query.value(4).toString(), query.value(5).toString(),
                     query.value(6).toString(),
                     QDateTime::fromString(query.value(7).toString(), Qt::ISODateWithMs)});
    return rows;
}

// The definitions, stated again: a test counts toward yield when it reached a verdict
// (complete, device lost); every other finished run is incomplete; a unit's first and last
// test are its earliest and latest (by start, then id) among the counted tests of the group.
QString expectedFigures(const QList<Row> &rows, const Scope &scope, YieldBy by)
{
    struct Counts
    {
        qint64 runs = 0, incomplete = 0;
        std::map<QString, std::map<std::pair<QDateTime, QString>, bool>> units;
    };
    std::map<QString, Counts> groups;
    for (const Row &row : rows) {
        if (row.kind != "test" || row.outcome == "in progress")
            continue;
        if (row.started < scope.period.since || row.started >= scope.period.until)
            continue;
        const QString sku = row.sku.isEmpty() ? NoSku : row.sku;
        if ((scope.sku && *scope.sku != sku) || (scope.station && *scope.station != row.station))
            continue;
        QString key;
        if (by == YieldBy::Sku)
            key = sku;
        else if (by == YieldBy::Station)
            key = row.station;
        else if (by == YieldBy::Day)
            key = row.started.toTimeZone(scope.period.zone).date().toString(Qt::ISODate);
        Counts &counts = groups[key];
        ++counts.runs;
        const bool tested = row.outcome == "complete" || row.outcome == "device lost";
        if (!tested)
            ++counts.incomplete;
        else if (!row.serial.isEmpty())
            counts.units[row.serial][{row.started, row.id}] = row.verdict == "pass";
    }
    QStringList lines;
    for (const auto &[key, counts] : groups) {
        qint64 first = 0, last = 0;
        for (const auto &[serial, tests] : counts.units) {
            first += tests.begin()->second;
            last += tests.rbegin()->second;
        }
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(key)
                     .arg(counts.units.size())
                     .arg(first)
                     .arg(last)
                     .arg(counts.runs)
                     .arg(counts.incomplete);
    }
    return lines.join(u'\n');
}

QString figures(const QList<YieldRow> &rows)
{
    QStringList lines;
    for (const YieldRow &row : rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(row.key)
                     .arg(row.units)
                     .arg(row.firstPassed)
                     .arg(row.finalPassed)
                     .arg(row.runs)
                     .arg(row.incompleteRuns);
    return lines.join(u'\n');
}

QString served(RecordQueries &queries, const Scope &scope, YieldBy by)
{
    YieldOverview overview;
    EXPECT_TRUE(queries.yieldOverview(scope, &overview)) << queries.error().toStdString();
    switch (by) {
    case YieldBy::Sku:
        return figures(overview.bySku);
    case YieldBy::Station:
        return figures(overview.byStation);
    case YieldBy::Day:
        return figures(overview.byDay);
    case YieldBy::Whole:
        break;
    }
    overview.whole.key.clear();
    return overview.whole.runs == 0 ? QString() : figures({overview.whole});
}

// The drill-down's units, as "serial first-id last-id tests", against the same rule.
QString expectedUnits(const QList<Row> &rows, const Scope &scope)
{
    std::map<QString, std::map<std::pair<QDateTime, QString>, bool>> units;
    for (const Row &row : rows) {
        const QString sku = row.sku.isEmpty() ? NoSku : row.sku;
        if (row.kind == "test" && !row.serial.isEmpty() &&
            (row.outcome == "complete" || row.outcome == "device lost") &&
            row.started >= scope.period.since && row.started < scope.period.until &&
            (!scope.sku || *scope.sku == sku) && (!scope.station || *scope.station == row.station))
            units[row.serial][{row.started, row.id}] = row.verdict == "pass";
    }
    QStringList lines;
    for (const auto &[serial, tests] : units)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(serial, tests.begin()->first.second, tests.rbegin()->first.second)
                     .arg(tests.size());
    return lines.join(u'\n');
}

QString servedUnits(RecordQueries &queries, const Scope &scope)
{
    QList<UnitLine> units;
    EXPECT_TRUE(queries.units(scope, UnitsResult::All, &units)) << queries.error().toStdString();
    QStringList lines;
    for (const UnitLine &unit : units)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(unit.serial, unit.first.id, unit.last.id)
                     .arg(unit.tests);
    return lines.join(u'\n');
}

// Writes the generated runs as the tools do: begun in progress, then finished.
void writeGenerated(RecordStore &store, std::mt19937 &random, int count)
{
    const QStringList incomplete{"bad input", "no module", "error",
                                 "cancelled", "aborted",   "interrupted"};
    const QStringList stations{"st1", "st2", "st3"};
    std::uniform_int_distribution<int> percent(0, 99), minute(0, Days * 24 * 60 - 1);
    std::uniform_int_distribution<int> unit(0, 79), station(0, 2), days(1, 21);
    QMap<QString, QDateTime> lastTest;
    for (int i = 0; i < count; ++i) {
        QString serial = QStringLiteral("SN-%1").arg(unit(random));
        QDateTime started = Day1.addSecs(qint64(minute(random)) * 60);
        // One test in four is a retest of its unit: minutes, days or weeks after the last.
        const int kind = percent(random);
        if (lastTest.contains(serial) && kind < 25) {
            const int gap = percent(random);
            started = lastTest[serial].addSecs(gap < 40   ? 600
                                               : gap < 45 ? 0 // the same instant: by id
                                                          : qint64(days(random)) * 86400 + 37);
        }
        if (percent(random) < 4)
            serial.clear();
        Record record = RecordsFixture::sampleRecord(Kind::Test, serial, started);
        record.station = stations[station(random)];
        record.sku = QStringLiteral("KM%1-A").arg(220 + 10 * (serial.mid(3).toInt() % 3));
        if (percent(random) < 5) // a unit tested once under another SKU
            record.sku = QStringLiteral("KM900-X");
        const int end = percent(random);
        if (end < 8) // another program held the port: no SKU either
            record.sku.clear();
        Record begun = record;
        begun.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
        if (serial.isEmpty() == false && started > lastTest.value(serial))
            lastTest[serial] = started;
        if (end < 70) {
            record.verdict = percent(random) < 30 ? Verdict::Fail : Verdict::Pass;
            ASSERT_TRUE(store.finish(record)) << store.error().toStdString();
        } else if (end < 98) {
            // The outcomes another tool writes, as its records hold them.
            const QString outcome =
                end < 76 ? QStringLiteral("device lost") : incomplete[end % incomplete.size()];
            const QString verdict = end < 76 ? QStringLiteral("fail") : QStringLiteral("none");
            ASSERT_NO_FATAL_FAILURE(exec(
                store.database(), QStringLiteral("UPDATE records SET outcome = '%1', verdict = "
                                                 "'%2', ended_utc = started_utc WHERE id = '%3'")
                                      .arg(outcome, verdict, begun.id)));
        } // else still in progress
    }
}

} // namespace

TEST(YieldFigures, FollowTheDefinitionsOnGeneratedRecords)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    std::mt19937 random(20261214);
    {
        // Half written before the file kept its lists (the layout steps make them),
        // half listed by the triggers as the runs end.
        RecordStore store;
        ASSERT_TRUE(store.open(path)) << store.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(writeGenerated(store, random, 250));
        for (const char *sql : BeforeTheList)
            ASSERT_NO_FATAL_FAILURE(exec(store.database(), sql));
    }
    RecordStore store;
    ASSERT_TRUE(store.open(path)) << store.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(writeGenerated(store, random, 250));
    // An update of a unit is no test.
    Record update = RecordsFixture::sampleRecord(Kind::Update, "SN-1", Day1.addSecs(3600));
    Record begun = update;
    begun.outcome = Outcome::InProgress;
    ASSERT_TRUE(store.begin(&begun));
    ASSERT_TRUE(store.finish(update));

    // The same records without the list, as a reader finds an older file.
    const QString older = fixture.path("older.sqlite");
    ASSERT_NO_FATAL_FAILURE(exec(store.database(), "PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(QFile::copy(path, older));
    {
        // An older program's file: the layout before the lists, as a reader takes it.
        RecordStore copy;
        ASSERT_TRUE(copy.open(older));
        for (const char *sql : BeforeTheList)
            ASSERT_NO_FATAL_FAILURE(exec(copy.database(), sql));
    }
    const QList<Row> rows = readRows(store.database());

    RecordSource listed, alone;
    ASSERT_TRUE(listed.openFile(path)) << listed.error().toStdString();
    ASSERT_TRUE(alone.openFile(older)) << alone.error().toStdString();
    RecordQueries fromList(listed.database()), fromRecords(alone.database());
    const QList<QTimeZone> zones{QTimeZone::utc(), QTimeZone("Europe/Berlin"),
                                 QTimeZone("America/New_York"), QTimeZone("Asia/Kolkata")};
    const QList<std::optional<QString>> skus{std::nullopt, QStringLiteral("KM230-A"), NoSku,
                                             QStringLiteral("KM900-X")};
    const QList<std::optional<QString>> stations{std::nullopt, QStringLiteral("st2")};
    std::uniform_int_distribution<int> day(-2, Days + 2), length(1, 10), pick(0, 99);
    for (int i = 0; i < 60; ++i) {
        const int first = day(random);
        const QTimeZone zone = zones[pick(random) % zones.size()];
        Scope scope;
        QString why;
        ASSERT_TRUE(
            periodFromDays(Day1.date().addDays(first).toString(Qt::ISODate),
                           Day1.date().addDays(first + length(random)).toString(Qt::ISODate), Day1,
                           &scope.period, &why, zone))
            << why.toStdString();
        scope.sku = skus[pick(random) % skus.size()];
        scope.station = stations[pick(random) % stations.size()];
        for (const YieldBy by : {YieldBy::Sku, YieldBy::Station, YieldBy::Day, YieldBy::Whole}) {
            SCOPED_TRACE(
                QStringLiteral("case %1: days %2 + %3 in %4, SKU %5, station %6, by %7")
                    .arg(i)
                    .arg(first)
                    .arg(Records::firstDay(scope.period).daysTo(Records::lastDay(scope.period)) + 1)
                    .arg(QString::fromLatin1(zone.id()), scope.sku.value_or("any"),
                         scope.station.value_or("any"))
                    .arg(int(by))
                    .toStdString());
            const QString expected = expectedFigures(rows, scope, by);
            EXPECT_EQ(served(fromList, scope, by), expected);
            EXPECT_EQ(served(fromRecords, scope, by), expected);
        }
        EXPECT_EQ(servedUnits(fromList, scope), expectedUnits(rows, scope)) << "case " << i;
    }
}

TEST(YieldFigures, IncompleteRunsNeverChangeAUnitsFirstOrLastTest)
{
    // The issue's own day, small: a unit passes, then is tried once more while another
    // program holds the port (error, no SKU); another is killed mid-test (interrupted)
    // before its only real test fails; a third loses its module during the test.
    RecordsFixture fixture;
    RecordStore store;
    ASSERT_TRUE(store.open(fixture.path("records.sqlite"))) << store.error().toStdString();
    struct Run
    {
        const char *serial, *sku, *outcome, *verdict;
        int minute;
    };
    for (const Run &run :
         {Run{"SN-1", "KM220-A", "complete", "pass", 10}, Run{"SN-1", "", "error", "none", 20},
          Run{"SN-2", "KM220-A", "interrupted", "none", 30},
          Run{"SN-2", "KM220-A", "complete", "fail", 40},
          Run{"SN-3", "KM220-A", "device lost", "fail", 50}}) {
        Record record =
            RecordsFixture::sampleRecord(Kind::Test, run.serial, Day1.addSecs(run.minute * 60));
        record.sku = run.sku;
        record.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&record)) << store.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            exec(store.database(), QStringLiteral("UPDATE records SET outcome = '%1', verdict = "
                                                  "'%2' WHERE id = '%3'")
                                       .arg(run.outcome, run.verdict, record.id)));
    }
    RecordSource source;
    ASSERT_TRUE(source.openFile(fixture.path("records.sqlite")));
    RecordQueries queries(source.database());
    YieldOverview overview;
    ASSERT_TRUE(queries.yieldOverview({{Day1, Day1.addDays(1)}, {}, {}}, &overview))
        << queries.error().toStdString();
    overview.whole.key = "total";
    // Three units: SN-1 passed first and last, SN-2 failed, SN-3 was lost; five runs, two
    // of them incomplete; the port-held run counts under (none) as an incomplete run only.
    EXPECT_EQ(figures({overview.whole}), "total 3 1 1 5 2");
    EXPECT_EQ(figures(overview.bySku), "(none) 0 0 0 1 1\nKM220-A 3 1 1 4 1");
    QList<RecordLine> incomplete;
    ASSERT_TRUE(queries.incompleteRuns({{Day1, Day1.addDays(1)}, {}, {}}, &incomplete));
    ASSERT_EQ(incomplete.size(), 2);
    EXPECT_EQ(incomplete[0].outcomeName, "error");
    EXPECT_EQ(incomplete[1].outcomeName, "interrupted");
}
