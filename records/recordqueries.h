#pragma once

#include "records/record.h"
#include "records/unitsummaries.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The line's figures, asked of the database as aggregate queries: the station's SQLite file
// and the line's PostgreSQL server hold the same tables, and one text of each query serves
// both (only a day's name and a time's type are written per database). Nothing here loads
// more rows than the answer has.
namespace Records {

// Records started at or after since and before until (UTC).
struct Period
{
    QDateTime since;
    QDateTime until;
};

// The period of "--since DAY --until DAY" or "?since=&until=": UTC days, YYYY-MM-DD, until
// exclusive; by default the last 7 days up to and with today. False with a reason for a day
// that names nothing or a period that ends before it begins.
bool periodFromDays(const QString &since, const QString &until, const QDateTime &now,
                    Period *period, QString *why);

// A unit is a serial number; only records of kind test count toward yield. A unit's first
// and last test are taken within the group (per SKU, per station, per day, or the whole
// period); tests still in progress do not count yet.
enum class YieldBy { Sku, Station, Day, Whole };
bool yieldByFromText(const QString &text, YieldBy *by);

struct YieldRow
{
    QString key;
    qint64 units = 0;       // serial numbers tested
    qint64 firstPassed = 0; // units whose first test passed
    qint64 finalPassed = 0; // units whose last test passed
    qint64 runs = 0;        // tests, with or without a serial
    // Empty when no unit was tested.
    std::optional<double> firstPassYield() const;
    std::optional<double> finalYield() const;
};

// The overview's four groupings of the same period, from one pass over its tests.
struct YieldOverview
{
    YieldRow whole;
    QList<YieldRow> bySku;
    QList<YieldRow> byStation;
    QList<YieldRow> byDay;
};

// Failed checks by context and address, failed update phases by name.
struct ParetoRow
{
    enum class Kind { Check, Phase };
    Kind kind = Kind::Check;
    QString context;
    QString address;
    QString phase;
    qint64 failures = 0;
};
QString paretoKindText(ParetoRow::Kind kind);

// A record as a listing shows it.
struct RecordLine
{
    QString id;
    Kind kind = Kind::Test;
    QString station;
    qint64 sequence = 0;
    QString serial;
    QString sku;
    QDateTime started;
    Outcome outcome = Outcome::InProgress;
    Verdict verdict = Verdict::None;
};

// The JSON forms of the API and of "records report --json".
QJsonObject toJson(const YieldRow &row);
QJsonObject toJson(const ParetoRow &row);

class RecordQueries
{
public:
    explicit RecordQueries(const QSqlDatabase &database);

    bool yield(YieldBy by, const Period &period, QList<YieldRow> *rows);
    // The same figures as yield() for the whole period and by SKU, station and day.
    bool yieldOverview(const Period &period, YieldOverview *overview);
    // Most failures first.
    bool pareto(const Period &period, QList<ParetoRow> *rows);
    // One unit's records, oldest first.
    bool unitHistory(const QString &serial, QList<RecordLine> *records);
    // Each station's newest record.
    bool stationsLast(QList<RecordLine> *records);
    enum class Lookup { Found, NotFound, Failed };
    // The whole record of this id (exactly; ids are UUIDs).
    Lookup record(const QString &id, Record *record);

    // Why the last query failed.
    const QString &error() const { return m_error; }

    // The texts of the queries with their parameters, for plans (EXPLAIN) in benchmarks.
    struct Statement
    {
        QString name;
        QString sql;
        QVariantList values;
    };
    QList<Statement> statements(const Period &period) const;

    // Indexes the figures need on the line's server; the server's administrator makes them
    // (the dashboard itself only reads).
    static QStringList serverIndexes();

private:
    bool postgres() const;
    UnitSummaries::Dialect dialect() const;
    // Whether the database keeps the units' summaries and the failures' list, and this role
    // may read them.
    bool summaries() const;
    QString time() const;
    QString dayKey() const;
    QString testMark() const;
    QString keyOf(YieldBy by, const QString &prefix) const;
    QString yieldSql(YieldBy by, const Period &period, QVariantList *values) const;
    QString summaryYieldSql(YieldBy by, bool wholeDays) const;
    // The text with the period's edges ({S}, {U}) as parameters, their values in order.
    QString withPeriod(QString sql, const Period &period, QVariantList *values) const;
    QString overviewSql() const;
    QString paretoSql() const;
    QVariantList periodValues(const Period &period, int times) const;
    bool run(const QString &sql, const QVariantList &values, class QSqlQuery &query);

    QSqlDatabase m_db;
    QString m_error;
    mutable std::optional<bool> m_summaries;
};

} // namespace Records
