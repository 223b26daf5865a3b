#include "records/recordqueries.h"
#include "records/recordsource.h"
#include "records/recordstore.h"
#include "tests/records/recordsfixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

// The units' summaries kept in the station's file give exactly the figures that the records
// alone give (as an older file without them is read), for periods that cut through units'
// tests, whether the summaries were made when the file was migrated or kept as runs ended.

using namespace Records;

namespace {

const QDateTime Day1(QDate(2026, 11, 2), QTime(0, 0), Qt::UTC);
// Makes a file the layout an older program made, before the summaries.
const char *const BeforeSummaries[] = {"DROP TABLE unit_summaries",
                                       "DROP TABLE failures",
                                       "DROP TRIGGER records_unit_summaries_finish",
                                       "DROP TRIGGER records_unit_summaries_insert",
                                       "DROP TRIGGER checks_failures",
                                       "DROP TRIGGER phases_failures",
                                       "PRAGMA user_version = 5"};

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                 << query.lastError().text().toStdString();
}

struct UnitTest
{
    QString serial;
    QString station;
    QString sku;
    int hour; // from Day1 00:00 UTC
    Verdict verdict;
};

void write(RecordStore &store, const UnitTest &test)
{
    Record record = RecordsFixture::sampleRecord(Kind::Test, test.serial,
                                                 Day1.addSecs(qint64(test.hour) * 3600));
    record.station = test.station;
    record.sku = test.sku;
    record.verdict = test.verdict;
    if (test.verdict == Verdict::Fail) // at one of two addresses
        record.checks[1] = {"V",      "B4/00",  test.hour % 2 ? "01FF" : "0200",
                            "000000", "000001", "fail"};
    Record begun = record;
    begun.outcome = Outcome::InProgress;
    ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
    ASSERT_TRUE(store.finish(record)) << store.error().toStdString();
}

QString figures(const QList<YieldRow> &rows)
{
    QStringList lines;
    for (const YieldRow &row : rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(row.key)
                     .arg(row.units)
                     .arg(row.firstPassed)
                     .arg(row.finalPassed)
                     .arg(row.runs);
    return lines.join(u'\n');
}

QString paretoText(const QList<ParetoRow> &rows)
{
    QStringList lines;
    for (const ParetoRow &row : rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(paretoKindText(row.kind), row.context, row.address, row.phase)
                     .arg(row.failures);
    return lines.join(u'\n');
}

} // namespace

TEST(UnitSummaries, GiveTheRecordsOwnFiguresForPeriodsThatCutThroughUnits)
{
    RecordsFixture fixture;
    const QString path = fixture.path("records.sqlite");
    const auto P = Verdict::Pass, F = Verdict::Fail;
    {
        // Written before the summaries existed: the layout step sums them.
        RecordStore store;
        ASSERT_TRUE(store.open(path)) << store.error().toStdString();
        for (const UnitTest &test : {
                 UnitTest{"SN-1", "st1", "KM220-A", 1, F},  // fails, passes its retest
                 UnitTest{"SN-1", "st1", "KM220-A", 3, P},  //
                 UnitTest{"SN-2", "st1", "KM220-A", 23, F}, // retested after midnight,
                 UnitTest{"SN-2", "st2", "KM220-A", 25, P}, // on another station
                 UnitTest{"", "st1", "KM220-A", 5, P},      // no serial: a run only
             })
            ASSERT_NO_FATAL_FAILURE(write(store, test));
        for (const char *sql : BeforeSummaries)
            ASSERT_NO_FATAL_FAILURE(exec(store.database(), sql));
    }
    RecordStore store;
    ASSERT_TRUE(store.open(path)) << store.error().toStdString();
    // Kept by the triggers from here on.
    for (const UnitTest &test : {
             UnitTest{"SN-3", "st2", "KM330-B", 26, P},
             UnitTest{"SN-1", "st2", "KM220-A", 47, F}, // the same unit, a day later, elsewhere
             UnitTest{"SN-3", "st2", "KM330-B", 30, F}, // a later test, written first of the two
             UnitTest{"SN-3", "st2", "KM330-B", 28, P},
             UnitTest{"SN-4", "st1", "KM330-B", 24 * 20 + 2, P}, // weeks later
             UnitTest{"", "st2", "KM330-B", 26, F},
         })
        ASSERT_NO_FATAL_FAILURE(write(store, test));
    // A test still in progress does not count, one interrupted does (as failed).
    for (const QString &serial : {QStringLiteral("SN-5"), QStringLiteral("SN-6")}) {
        Record begun = RecordsFixture::sampleRecord(Kind::Test, serial, Day1.addSecs(7200));
        begun.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
        if (serial == QLatin1String("SN-6")) {
            ASSERT_NO_FATAL_FAILURE(
                exec(store.database(),
                     "UPDATE records SET outcome = 'interrupted' WHERE id = '" + begun.id + "'"));
        }
    }
    // An update of a unit is no test.
    Record update = RecordsFixture::sampleRecord(Kind::Update, "SN-7", Day1.addSecs(3600));
    Record begun = update;
    begun.outcome = Outcome::InProgress;
    ASSERT_TRUE(store.begin(&begun));
    ASSERT_TRUE(store.finish(update));

    // The same records without summaries, as a reader finds an older file.
    const QString older = fixture.path("older.sqlite");
    ASSERT_NO_FATAL_FAILURE(exec(store.database(), "PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(QFile::copy(path, older));
    {
        // An older program's file: the layout before the summaries, as a reader takes it.
        RecordStore copy;
        ASSERT_TRUE(copy.open(older));
        for (const char *sql : BeforeSummaries)
            ASSERT_NO_FATAL_FAILURE(exec(copy.database(), sql));
    }

    RecordSource summarised, alone;
    ASSERT_TRUE(summarised.openFile(path)) << summarised.error().toStdString();
    ASSERT_TRUE(alone.openFile(older)) << alone.error().toStdString();
    RecordQueries withSummaries(summarised.database()), fromRecords(alone.database());
    // Periods whose edges fall between a unit's tests, and ones that hold them whole.
    const struct
    {
        int firstDay, lastDay; // from Day1, until exclusive
    } periods[] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {0, 30}, {2, 30}, {-5, 0}};
    for (const auto &p : periods) {
        const Period period{Day1.addDays(p.firstDay), Day1.addDays(p.lastDay)};
        for (const YieldBy by : {YieldBy::Sku, YieldBy::Station, YieldBy::Day, YieldBy::Whole}) {
            SCOPED_TRACE(QStringLiteral("days %1 to %2, grouping %3")
                             .arg(p.firstDay)
                             .arg(p.lastDay)
                             .arg(int(by))
                             .toStdString());
            QList<YieldRow> summed, counted;
            ASSERT_TRUE(withSummaries.yield(by, period, &summed))
                << withSummaries.error().toStdString();
            ASSERT_TRUE(fromRecords.yield(by, period, &counted))
                << fromRecords.error().toStdString();
            EXPECT_EQ(figures(summed), figures(counted));
        }
        QList<ParetoRow> listed, matched;
        ASSERT_TRUE(withSummaries.pareto(period, &listed)) << withSummaries.error().toStdString();
        ASSERT_TRUE(fromRecords.pareto(period, &matched)) << fromRecords.error().toStdString();
        EXPECT_EQ(paretoText(listed), paretoText(matched))
            << "days " << p.firstDay << " to " << p.lastDay;
    }
    // And the figures themselves, for the first two days by station: on st1 SN-1 passed its
    // retest and SN-2 failed; on st2 SN-2 passed, SN-3's first of three tests passed and its
    // last failed, SN-1 failed; on bench-7 SN-6 was interrupted, SN-5 is still running.
    QList<YieldRow> rows;
    ASSERT_TRUE(withSummaries.yield(YieldBy::Station, {Day1, Day1.addDays(2)}, &rows));
    EXPECT_EQ(figures(rows), "bench-7 1 0 0 1\nst1 2 0 1 4\nst2 3 2 1 6");
    // The failed checks of those days (SN-1's, SN-2's, SN-3's last, the run's without a
    // serial) and the update's failed verify, most first.
    QList<ParetoRow> failures;
    ASSERT_TRUE(withSummaries.pareto({Day1, Day1.addDays(2)}, &failures));
    EXPECT_EQ(paretoText(failures), "check B4/00 01FF  3\ncheck B4/00 0200  2\nphase   verify 1");
}
