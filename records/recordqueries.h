#pragma once

#include "records/record.h"
#include "records/unitsummaries.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// The line's figures, asked of the database as aggregate queries: the station's SQLite file
// and the line's PostgreSQL server hold the same tables, and one text of each query serves
// both (only a day's name and a time's type are written per database). Nothing here loads
// more rows than the answer has.
namespace Records {

// Records started at or after since and before until, and the zone whose days the figures
// are counted in (UTC unless a page asks for another).
struct Period
{
    QDateTime since;
    QDateTime until;
    QTimeZone zone = QTimeZone::utc();
};

// The period of "--since DAY --until DAY" or "?since=&until=": days of the zone,
// YYYY-MM-DD, until exclusive; by default the last 7 days up to and with today. False with
// a reason for a day that names nothing or a period that ends before it begins.
bool periodFromDays(const QString &since, const QString &until, const QDateTime &now,
                    Period *period, QString *why, const QTimeZone &zone = QTimeZone::utc());
// The last day the period includes, and its first (in its zone).
QDate firstDay(const Period &period);
QDate lastDay(const Period &period);

// The SKU that a test without one counts under, in rows and in a filter.
extern const QString NoSku;

// Which tests count: a period, and optionally one SKU ("(none)" for tests without one) and
// one station.
struct Scope
{
    Period period;
    std::optional<QString> sku;
    std::optional<QString> station;
};

// A unit is a serial number. A test counts toward yield when it reached a verdict on the
// module (outcome "complete", or "device lost": the unit's failure); a test that ended
// before is an incomplete run, counted apart and never a unit's first or last test. A
// unit's first and last test are taken within the group (per SKU, per station, per day, or
// the whole period) and among the tests the scope selects.
enum class YieldBy { Sku, Station, Day, Whole };
bool yieldByFromText(const QString &text, YieldBy *by);

struct YieldRow
{
    QString key;
    qint64 units = 0;          // serial numbers tested
    qint64 firstPassed = 0;    // units whose first test passed
    qint64 finalPassed = 0;    // units whose last test passed
    qint64 runs = 0;           // finished test runs, with or without a serial, tested or not
    qint64 incompleteRuns = 0; // of those, the runs that reached no verdict
    // Empty when no unit was tested.
    std::optional<double> firstPassYield() const;
    std::optional<double> finalYield() const;
};

// The overview's four groupings of the same scope, from one pass over its tests.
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
    QString outcomeName; // as stored, whatever the tool that wrote it called it
};

// A unit of a drill-down: its first and last test in the scope.
struct UnitLine
{
    QString serial;
    QString sku;
    struct Test
    {
        QString id;
        QString station;
        QDateTime started;
        bool passed = false;
    } first, last;
    qint64 tests = 0;
};

// Which units a drill-down lists.
enum class UnitsResult { All, FirstFail, FinalFail };

// A station's newest record and its runs of the last hour.
struct StationLine
{
    RecordLine last;
    qint64 runsLastHour = 0;
};

// The JSON forms of the API and of "records report --json".
QJsonObject toJson(const YieldRow &row);
QJsonObject toJson(const ParetoRow &row);

class RecordQueries
{
public:
    explicit RecordQueries(const QSqlDatabase &database);

    bool yield(YieldBy by, const Scope &scope, QList<YieldRow> *rows);
    // The same figures as yield() for the whole scope and by SKU, station and day.
    bool yieldOverview(const Scope &scope, YieldOverview *overview);
    // Most failures first.
    bool pareto(const Scope &scope, QList<ParetoRow> *rows);
    // The scope's units, by serial.
    bool units(const Scope &scope, UnitsResult result, QList<UnitLine> *units);
    // The scope's incomplete runs, oldest first.
    bool incompleteRuns(const Scope &scope, QList<RecordLine> *records);
    // The scope's records that had this failure, oldest first.
    bool failedRecords(const Scope &scope, const ParetoRow &failure, QList<RecordLine> *records);
    // One unit's records, oldest first.
    bool unitHistory(const QString &serial, QList<RecordLine> *records);
    // Each station's newest record, and its runs since the hour before now.
    bool stations(const QDateTime &now, QList<StationLine> *stations);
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
    QList<Statement> statements(const Scope &scope) const;

    // Indexes the figures need on the line's server; the server's administrator makes them
    // (the dashboard itself only reads).
    static QStringList serverIndexes();

private:
    bool postgres() const;
    // Whether the database keeps the tests' list and the failures' list, and this role may
    // read them.
    bool summaries() const;
    QString source() const;
    QString time() const;
    // A time's day in the scope's zone, as YYYY-MM-DD.
    QString dayOf(const QString &column, const Period &period) const;
    // The scope's selection of records ({S}, {U}, {K}, {T}: its edges as the records' times,
    // SKU and station), or of the tests' list (listed: its edges {A}, {B} as the list's times).
    QString scopeCondition(const Scope &scope, const QString &prefix = {},
                           bool listed = false) const;
    QString figuresSql(const Scope &scope) const;
    QString paretoSql(const Scope &scope) const;
    // The text with the scope's values ({S}, {U}, {A}, {B}, {K}, {T}) as parameters, in order.
    QString bound(QString sql, const Scope &scope, QVariantList *values) const;
    bool run(const QString &sql, const QVariantList &values, class QSqlQuery &query);
    void appendLines(QSqlQuery &query, QList<RecordLine> *records) const;

    QSqlDatabase m_db;
    QString m_error;
    mutable std::optional<bool> m_summaries;
};

} // namespace Records
