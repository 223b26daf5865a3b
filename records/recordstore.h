#pragma once

#include "records/record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Records {

// Which records a listing shows; empty members do not filter.
struct RecordFilter
{
    std::optional<Kind> kind;
    std::optional<Verdict> verdict;
    QString station;
    QString serial;
    QString sku;
    QString operatorName;
    std::optional<Outcome> outcome;
    QDateTime since;   // started at or after
    QDateTime until;   // started before
    qint64 limit = -1; // at most this many records (the newest first); -1: all
};

// What a run told its record since the record was last written: the record as now known
// (of which the store writes its id's module columns, as found, and its log, which holds
// only the new text), and the checks and phases from the given positions on.
struct RecordProgress
{
    Record known;
    int firstCheck = 0;
    QList<Check> checks;
    int firstPhase = 0;
    QList<Phase> phases;
};

// The station's records file (SQLite). Write-ahead logging with full synchronous commits,
// so that a finished record survives a power cut; its layout is migrated on opening.
//
// A run's record is written "in progress" when it begins, grows as the run goes (the module
// found, each check and phase, the log), and is completed in one transaction when it ends. While a
// run writes, it holds a lock file beside the records file (in
// "<file>.runs"); a record left in progress whose lock no process holds any more belongs
// to a run that died, and is marked interrupted by the next store that opens the file.
class RecordStore
{
public:
    RecordStore();
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // Opens (creating it and its folder if need be) and migrates the file, then marks the
    // records of dead runs interrupted. False with error() when the file cannot be used.
    bool open(const QString &path);
    // Opens a file made elsewhere or by another user for reading alone: never created,
    // migrated or written, its layout checked and its values bounded (readonlyrecords.h).
    // False with error() for a file that does not exist or is not a records file.
    bool openForReading(const QString &path);
    // Reads the whole file once on opening (SQLite's quick check), so that a damaged file
    // is refused before a run writes into it; the writers of runs ask for it.
    void setCheckOnOpen(bool check) { m_checkOnOpen = check; }
    bool isOpen() const { return m_open; }
    // The file's station identity (32 hex digits), made once when the file was made or
    // migrated and never changed; empty until opened.
    const QString &stationIdentity() const { return m_stationIdentity; }
    const QString &path() const { return m_path; }
    // Why the last operation failed, in words for the operator.
    const QString &error() const { return m_error; }

    // Writes a new record "in progress" with its inputs, and gives it its sequence number.
    bool begin(Record *record);
    // Adds to a record in progress what its run told since (one transaction). Such commits
    // survive the program's death, not a power cut: the finish is the durable one.
    bool writeProgress(const RecordProgress &progress);
    // Completes a record begun here: its end, outcome, checks, phases and log, at once. The
    // checks and phases before the given positions were written as progress already.
    bool finish(const Record &record, int checksWritten = 0, int phasesWritten = 0);
    // Marks interrupted the records in progress whose run no longer runs; their number,
    // or -1 on failure.
    int markInterrupted();

    enum class Lookup { Found, NotFound, Ambiguous, Failed };
    // The whole record whose id is, or starts with, the given text.
    Lookup load(const QString &idOrPrefix, Record *record);
    // Records that pass the filter, newest first, without checks, phases and log unless
    // asked for. False with error() on failure.
    bool list(const RecordFilter &filter, QList<Record> *records, bool whole = false);
    // The same records handed one at a time to the visitor, a few hundred read at once, so
    // that memory stays bounded however many there are; oldest first when asked. The
    // visitor returns false to stop (a write error), and then so does this.
    enum class Order { NewestFirst, OldestFirst };
    bool forEach(const RecordFilter &filter, bool whole, Order order,
                 const std::function<bool(const Record &)> &visit);

    // Finished records the line's server does not have yet, oldest first, whole.
    bool pending(int limit, QList<Record> *records);
    // The ids of those records, oldest first; then the whole records of such ids, in order.
    bool pendingIds(QStringList *ids);
    bool loadWhole(const QStringList &ids, QList<Record> *records);
    int pendingCount();
    bool markSent(const QString &id);
    // Marks these sent in one transaction: all or none.
    bool markSent(const QStringList &ids);
    // A record the server refused: kept out of the pending ones, with the server's reason,
    // so that later records go on; retrySetAside() makes them all pending again.
    bool setAside(const QString &id, const QString &reason);
    bool setAsideRecords(QList<std::pair<QString, QString>> *records); // id, reason
    bool retrySetAside();

    // The connection, for the tests and the benchmarks that look under the hood.
    QSqlDatabase database() const;

private:
    bool configure();
    bool readStationIdentity();
    bool checkIntegrity();
    bool migrate();
    bool loadDetails(Record *record);
    // The rows of a record's checks and phases from the given position on.
    static bool insertChecks(const QString &id, const QList<Check> &checks, int first,
                             QSqlQuery *query);
    static bool insertPhases(const QString &id, const QList<Phase> &phases, int first,
                             QSqlQuery *query);
    bool loadDetails(QList<Record> *records);
    bool fail(const QString &what, const QString &why);
    // After a failed finish: the record's end and verdict alone, with why it is not whole.
    void finishShort(const Record &record, const QString &why);
    // How much of the record its run wrote as it went, in words for its error.
    QString keptWhileRunning(const Record &record);
    QString lockPath(const QString &id) const;
    // Room on the disk held for a run's end while it goes, beside its lock.
    QString reservePath(const QString &id) const;
    void makeReserve(const QString &id);
    void giveBackReserve(const QString &id);

    QString m_connection;
    QString m_path;
    QString m_error;
    bool m_open = false;
    bool m_checkOnOpen = false;
    bool m_readOnly = false;
    QString m_stationIdentity;
    // The lock files of the runs this store is writing, by record id.
    QHash<QString, std::shared_ptr<QLockFile>> m_runLocks;
};

} // namespace Records
