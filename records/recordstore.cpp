#include "records/recordstore.h"

#include "records/columnsql.h"
#include "records/readonlyrecords.h"
#include "records/recordschema.h"
#include "records/wholewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace Records {

namespace {
const QString InProgress = QStringLiteral("in progress");
// Records whose checks, phases, inputs and log one query reads (bound ids per statement).
constexpr qsizetype DetailsPerQuery = 500;
// The records table's values a listing reads (the log comes with the whole record).
const QString &listedColumns()
{
    // Built once on first use and shared by load, forEach and loadWhole.
    static const QString names = joinedNames(recordValueNames(false));
    return names;
}

// The stored values of the records table's columns written at these times, in the
// description's order, and their names.
QStringList valueNames(std::initializer_list<ColumnWritten> when)
{
    // Filters exactly as storedValues does, so a names list and a values list built with the same
    // times line up position by position.
    QStringList names;
    for (const RecordColumn &column : recordColumns()) {
        if (column.isValue() && std::find(when.begin(), when.end(), column.written) != when.end())
            names.append(QLatin1String(column.name));
    }
    return names;
}
QVariantList storedValues(const Record &record, std::initializer_list<ColumnWritten> when)
{
    QVariantList values;
    for (const RecordColumn &column : recordColumns()) {
        if (column.isValue() && std::find(when.begin(), when.end(), column.written) != when.end())
            values.append(column.get(record));
    }
    return values;
}

// "a = ?, b = ?"
QString assignments(const QStringList &names)
{
    // The placeholders follow the order of names, so the values bound must come in that same
    // order.
    QStringList set;
    for (const QString &name : names)
        set.append(name + QStringLiteral(" = ?"));
    return joinedNames(set);
}

// The records hold operators, serials and logs: the folders made for them are the user's
// alone, and so are the file and everything kept beside it (SQLite's log and shared memory,
// the runs' locks and reserves), whatever the umask.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser;
// A folder also needs the execute bits, or its owner could not enter it.
constexpr QFileDevice::Permissions OwnerOnlyFolder =
    OwnerOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// Makes the folder (and those above it) if need be; the folder made for the records is
// its owner's alone. A folder that was there keeps its mode: it may be a shared one.
bool makeOwnFolder(const QString &path)
{
    // An existing folder returns true and its mode is left as it is.
    const QFileInfo folder(path);
    if (folder.isDir())
        return true;
    // mkpath makes the parents; setPermissions then sets the folder's mode exactly, even if the
    // mode given to mkdir was narrowed at creation.
    return QDir().mkpath(folder.absolutePath()) && QDir().mkdir(path, OwnerOnlyFolder) &&
           QFile::setPermissions(path, OwnerOnlyFolder);
}

// The owner's alone, if it is there (a file SQLite keeps may not be yet).
void keepToOwner(const QString &path)
{
    // The result of setPermissions is not checked: a file whose mode cannot be changed keeps its
    // old one.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, OwnerOnly);
}

// Passed to appendListValues as the conversion for list values; it returns each value unchanged.
QVariant asStored(ColumnForm, const QVariant &value)
{
    return value;
}

// Binds the values in order; a null text is bound as an empty one, never as SQL NULL.
void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values) {
        // Only null text is replaced; other values, null or not, are bound as they are.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
}

// Inserts rows of a record's list, their values back to back.
template <typename Row>
bool insertList(const QString &table, std::span<const Column<Row>> columns,
                const QVariantList &values, QSqlQuery *query)
{
    // Each row takes one value per column plus two more, so values must hold whole rows: with 3
    // columns, 10 values give 2 rows of 5.
    const qsizetype perRow = columns.size() + 2;
    // An empty list prepares no statement and succeeds.
    if (values.isEmpty())
        return true;
    // Prepared once and run once per row; on a failed row the query's lastError is what callers
    // report.
    query->prepare(listInsertSql(table, columns));
    for (qsizetype row = 0; row < values.size(); row += perRow) {
        bindAll(*query, values.mid(row, perRow));
        if (!query->exec())
            return false;
    }
    return true;
}

QString storeSqlError(const QSqlError &error)
{
    // The database's own text is preferred when it has one that differs from the driver's; text()
    // is the fallback only when both are empty.
    QString text = error.driverText();
    if (!error.databaseText().isEmpty() && error.databaseText() != text)
        text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}
} // namespace

// A fresh UUID per store keeps each store's Qt connection apart from others in the process.
RecordStore::RecordStore()
    : m_connection(QStringLiteral("records-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

RecordStore::~RecordStore()
{
    {
        // The handle is released before removeDatabase, which expects no copies of the connection
        // to remain.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase RecordStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool RecordStore::fail(const QString &what, const QString &why)
{
    // The message reads "what path: why", with the path in the platform's separators.
    m_error = QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(m_path), why);
    return false;
}

QString RecordStore::lockPath(const QString &id) const
{
    // Locks and reserves live in a folder beside the file, for example "records.db.runs/<id>.lock"
    // for "records.db".
    return m_path + QStringLiteral(".runs/") + id + QStringLiteral(".lock");
}

QString RecordStore::reservePath(const QString &id) const
{
    return m_path + QStringLiteral(".runs/") + id + QStringLiteral(".reserve");
}

void RecordStore::makeReserve(const QString &id)
{
    // The disk may fill while the run goes (its own log, or another program's files), and
    // then even the few bytes of the record's end and verdict find no room: the next
    // program would take the run for one that died. This file holds that room, and is
    // given back when the end is written. Without room for it, the run goes on as before.
    constexpr qsizetype ReserveBytes = 64 * 1024;
    // Opening write-only truncates a reserve left from before; Unbuffered sends the zeros straight
    // to the file.
    QFile reserve(reservePath(id));
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::Unbuffered, OwnerOnly) ||
        !reserve.setPermissions(OwnerOnly) ||
        !writeWhole(reserve, QByteArray(ReserveBytes, '\0')) || !reserve.flush()) {
        // Any failed step removes what was written, so no partial reserve is left behind; the run
        // itself is not failed.
        reserve.remove();
    }
}

void RecordStore::giveBackReserve(const QString &id)
{
    // Removing a reserve that was never made is harmless, and the result is ignored.
    QFile::remove(reservePath(id));
}

bool RecordStore::open(const QString &path)
{
    // All state is reset first, so a failed open leaves the store closed with its reason in
    // m_error.
    m_path = path;
    m_error.clear();
    m_open = false;
    m_readOnly = false;
    // An empty name would give SQLite's private temporary database: records that vanish.
    if (path.isEmpty())
        return fail(QStringLiteral("cannot open the records file"),
                    QStringLiteral("no records file is named"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("cannot open the records file"),
                    QStringLiteral("Qt's SQLite driver (QSQLITE) is not installed"));
    const QFileInfo info(path);
    if (!makeOwnFolder(info.absolutePath()))
        return fail(QStringLiteral("cannot open the records file"),
                    QStringLiteral("its folder cannot be made"));
    // SQLite gives its log and shared-memory files the records file's mode: the file is
    // made here, its owner's alone, before SQLite opens it. A file made by an older
    // program, and what lies beside it, is made its owner's alone too.
    if (!QFileInfo::exists(path)) {
        // NewOnly fails if another tool made the file between the check and the open; the second
        // exists check accepts that case.
        QFile made(path);
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly) &&
            !QFileInfo::exists(path))
            return fail(QStringLiteral("cannot open the records file"), made.errorString());
    }
    // The empty suffix is the records file itself.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        keepToOwner(path + suffix);
    // A store opened before reuses its registered connection.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // The busy timeout is in milliseconds: a writer waits up to five seconds for another's lock.
    db.setDatabaseName(path);
    // Tools on the station write side by side: wait for another's commit rather than fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return fail(QStringLiteral("cannot open the records file"), storeSqlError(db.lastError()));
    // Write-ahead logging and foreign keys are set before the integrity check and migration run;
    // the integrity check runs only when m_checkOnOpen is set.
    if (!configure() || (m_checkOnOpen && !checkIntegrity()) || !migrate())
        return false;
    if (!readStationIdentity())
        return false;
    m_open = true;
    // The open succeeds only if interrupted runs could also be marked.
    return markInterrupted() >= 0;
}

// Opens without making folders, setting modes, migrating or marking runs. m_readOnly makes load
// and forEach pass each record through boundValues.
bool RecordStore::openForReading(const QString &path)
{
    m_path = path;
    m_error.clear();
    m_open = false;
    m_readOnly = true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("cannot read the records file"),
                    QStringLiteral("Qt's SQLite driver (QSQLITE) is not installed"));
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QString why;
    if (!openRecordsForReading(db, path, &why))
        return fail(QStringLiteral("cannot read the records file"), why);
    if (!readStationIdentity())
        return false;
    m_open = true;
    return true;
}

bool RecordStore::readStationIdentity()
{
    QSqlQuery query(database());
    // Only the first row is read; with no SQL error, an empty table is reported as a file with no
    // station identity.
    if (!query.exec(QStringLiteral("SELECT identity FROM station_identity")) || !query.next())
        return fail(QStringLiteral("cannot read the records file"),
                    query.lastError().isValid() ? storeSqlError(query.lastError())
                                                : QStringLiteral("it has no station identity"));
    m_stationIdentity = query.value(0).toString();
    return true;
}

bool RecordStore::configure()
{
    QSqlQuery query(database());
    // SQLite opens anything; reading the schema tells a records file from other bytes.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next())
        return fail(QStringLiteral("cannot use the records file"),
                    storeSqlError(query.lastError()));
    if (query.value(0).toString() != QStringLiteral("wal"))
        return fail(QStringLiteral("cannot use the records file"),
                    QStringLiteral("write-ahead logging is not available there"));
    // Foreign key enforcement is a per-connection setting, so it is set on every open.
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        if (!query.exec(QLatin1String(pragma)))
            return fail(QStringLiteral("cannot use the records file"),
                        storeSqlError(query.lastError()));
    }
    return true;
}

bool RecordStore::checkIntegrity()
{
    QSqlQuery query(database());
    // quick_check(1) reports at most one problem, and says "ok" when it finds none.
    if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next())
        return fail(QStringLiteral("cannot use the records file"),
                    storeSqlError(query.lastError()));
    const QString answer = query.value(0).toString();
    if (answer != QLatin1String("ok"))
        return fail(QStringLiteral("cannot use the records file"),
                    QStringLiteral("it is damaged (%1); keep a copy and restore it from a "
                                   "backup or the line's server")
                        .arg(answer));
    return true;
}

bool RecordStore::migrate()
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // user_version holds the schema version, which is 0 for a file just made.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    const int version = query.value(0).toInt();
    // A newer file is refused before anything in it is changed.
    if (version > latestSchemaVersion()) {
        return fail(QStringLiteral("cannot use the records file"),
                    QStringLiteral("its layout (version %1) is newer than this program knows "
                                   "(version %2); use a newer program")
                        .arg(version)
                        .arg(latestSchemaVersion()));
    }
    // Each step newer than the file's version runs in its own transaction. BEGIN IMMEDIATE takes
    // the write lock at once, waiting up to the busy timeout.
    for (const Migration &step : migrations()) {
        if (step.version <= version)
            continue;
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return fail(QStringLiteral("cannot update the records file"),
                        storeSqlError(query.lastError()));
        // Another tool may have migrated the file while this one waited for the lock.
        query.exec(QStringLiteral("PRAGMA user_version"));
        // For example, a file at version 2 with steps 3 and 4, which another tool moved to 4
        // meanwhile, skips both steps.
        if (query.next() && query.value(0).toInt() >= step.version) {
            query.exec(QStringLiteral("ROLLBACK"));
            continue;
        }
        for (const QString &statement : step.statements) {
            if (!query.exec(statement)) {
                const QString why = storeSqlError(query.lastError());
                query.exec(QStringLiteral("ROLLBACK"));
                return fail(QStringLiteral("cannot update the records file"), why);
            }
        }
        // The version is set in the same transaction as the step's statements, so either both land
        // or neither does.
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(step.version)) ||
            !query.exec(QStringLiteral("COMMIT"))) {
            const QString why = storeSqlError(query.lastError());
            query.exec(QStringLiteral("ROLLBACK"));
            return fail(QStringLiteral("cannot update the records file"), why);
        }
    }
    return true;
}

bool RecordStore::begin(Record *record)
{
    m_error.clear();
    if (!m_open)
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("it is not open"));
    // The lock says "this run is alive" to every other tool until the record is finished.
    if (!makeOwnFolder(m_path + QStringLiteral(".runs")) ||
        !QFile::setPermissions(m_path + QStringLiteral(".runs"), OwnerOnlyFolder))
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("the folder for the runs' locks cannot be made"));
    // The lock is shared so it can outlive this call in m_runLocks. A stale time of 0 turns off
    // age-based staleness, so only a lock whose process is gone counts as stale.
    auto lock = std::make_shared<QLockFile>(lockPath(record->id));
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait: an id whose lock a live process holds fails at once.
    if (!lock->tryLock(0))
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("the run's lock file cannot be made"));
    keepToOwner(lockPath(record->id));

    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Undoes the transaction and releases the lock; when BEGIN itself failed, the ROLLBACK has
    // nothing to undo.
    auto abandon = [&](const QString &why) {
        query.exec(QStringLiteral("ROLLBACK"));
        lock->unlock();
        return fail(QStringLiteral("cannot write to the records file"), why);
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return abandon(storeSqlError(query.lastError()));
    // A test of a unit that already failed on this station is its retest: the record
    // points at the last failed one, so a line's yield counts the unit once.
    if (record->kind == Kind::Test && record->retryOf.isEmpty() && !record->serial.isEmpty()) {
        query.prepare(QStringLiteral("SELECT id FROM records WHERE station = ? AND serial = ?"
                                     " AND kind = 'test' AND verdict = 'fail'"
                                     " ORDER BY started_utc DESC, sequence DESC LIMIT 1"));
        query.addBindValue(record->station);
        query.addBindValue(record->serial);
        if (!query.exec())
            return abandon(storeSqlError(query.lastError()));
        // No row and no error leaves retryOf empty: the unit has not failed here before.
        if (query.next())
            record->retryOf = query.value(0).toString();
        else if (query.lastError().isValid())
            return abandon(storeSqlError(query.lastError()));
    }
    // What the run knows at its start; its end's columns as a record not yet finished has
    // them ("in progress", no end). The station's next sequence number is the store's.
    const Record unfinished;
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const RecordColumn &column : recordColumns()) {
        if (!column.isValue())
            continue;
        names.append(QLatin1String(column.name));
        // The sequence is computed in SQL, so it takes no bound value and values holds one fewer
        // entry than names.
        if (names.last() == QLatin1String("sequence")) {
            marks.append(QStringLiteral("COALESCE(MAX(sequence), 0) + 1"));
            continue;
        }
        marks.append(QStringLiteral("?"));
        const bool known =
            column.written == ColumnWritten::AtStart || column.written == ColumnWritten::AsFound;
        values.append(column.get(known ? *record : unfinished));
    }
    // MAX without GROUP BY yields one row even when the station has no records, so a station's
    // first record gets COALESCE(NULL, 0) + 1 = 1. The write lock taken at BEGIN keeps another
    // writer from taking the same number.
    query.prepare(QStringLiteral("INSERT INTO records (%1, writer_host, writer_pid)"
                                 " SELECT %2, ?, ? FROM records WHERE station = ?")
                      .arg(joinedNames(names), joinedNames(marks)));
    // The bound values come in placeholder order: the columns' values, then the host, the process
    // id and the station for the WHERE.
    bindAll(query, values + QVariantList{QSysInfo::machineHostName(),
                                         QCoreApplication::applicationPid(), record->station});
    if (!query.exec())
        return abandon(storeSqlError(query.lastError()));
    QVariantList inputs;
    // The run's inputs are stored from position 0, in the same transaction as the record.
    appendListValues(&inputs, record->id, record->inputs, 0, inputColumns(), asStored);
    if (!insertList(QStringLiteral("inputs"), inputColumns(), inputs, &query))
        return abandon(storeSqlError(query.lastError()));
    // Read back because the store, not the caller, chose the number.
    query.prepare(QStringLiteral("SELECT sequence FROM records WHERE id = ?"));
    query.addBindValue(record->id);
    if (!query.exec() || !query.next())
        return abandon(storeSqlError(query.lastError()));
    record->sequence = query.value(0).toLongLong();
    if (!query.exec(QStringLiteral("COMMIT")))
        return abandon(storeSqlError(query.lastError()));
    // The lock is kept only after the commit; every earlier failure released it through abandon.
    m_runLocks.insert(record->id, lock);
    // A reserve that cannot be made does not fail begin.
    makeReserve(record->id);
    return true;
}

bool RecordStore::writeProgress(const RecordProgress &progress)
{
    m_error.clear();
    if (!m_open)
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("it is not open"));
    QSqlQuery query(database());
    // A killed program loses nothing that reached the write-ahead log; only a power cut
    // does, and the finish syncs these commits to the disk with its own.
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    auto restoreSync =
        qScopeGuard([&] { query.exec(QStringLiteral("PRAGMA synchronous = FULL")); });
    auto abandon = [&](const QString &why) {
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("cannot write to the records file"), why);
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return abandon(storeSqlError(query.lastError()));
    // The module as now known, and the log's new text after what it had.
    const Record &known = progress.known;
    // Found values are overwritten, while logged values are appended. A stored log "ab" with "c"
    // in known becomes "abc", so known must hold only the text added since the last write.
    QStringList set{assignments(valueNames({ColumnWritten::AsFound}))};
    for (const QString &name : valueNames({ColumnWritten::AsLogged}))
        set.append(QStringLiteral("%1 = %1 || ?").arg(name));
    // Only a record still in progress is changed; one already finished or marked interrupted
    // matches no row.
    query.prepare(QStringLiteral("UPDATE records SET %1 WHERE id = ? AND outcome = 'in progress'")
                      .arg(joinedNames(set)));
    bindAll(query, storedValues(known, {ColumnWritten::AsFound, ColumnWritten::AsLogged}) +
                       QVariantList{known.id});
    if (!query.exec())
        return abandon(storeSqlError(query.lastError()));
    // Zero rows means the record was finished or taken for interrupted; the transaction is rolled
    // back.
    if (query.numRowsAffected() != 1)
        return abandon(QStringLiteral("the record %1 is no longer in progress").arg(known.id));
    // Checks and phases are numbered from the positions the progress gives, in the same
    // transaction as the update.
    if (!insertChecks(known.id, progress.checks, progress.firstCheck, &query) ||
        !insertPhases(known.id, progress.phases, progress.firstPhase, &query))
        return abandon(storeSqlError(query.lastError()));
    if (!query.exec(QStringLiteral("COMMIT")))
        return abandon(storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::insertChecks(const QString &id, const QList<Check> &checks, int first,
                               QSqlQuery *query)
{
    QVariantList values;
    // Positions are numbered from first, so later batches continue where earlier ones stopped.
    appendListValues(&values, id, checks, first, checkColumns(), asStored);
    return insertList(QStringLiteral("checks"), checkColumns(), values, query);
}

bool RecordStore::insertPhases(const QString &id, const QList<Phase> &phases, int first,
                               QSqlQuery *query)
{
    QVariantList values;
    appendListValues(&values, id, phases, first, phaseColumns(), asStored);
    return insertList(QStringLiteral("phases"), phaseColumns(), values, query);
}

bool RecordStore::finish(const Record &record, int checksWritten, int phasesWritten)
{
    m_error.clear();
    if (!m_open)
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("it is not open"));
    // A record still "in progress" is refused before anything is written.
    if (!record.isFinished())
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("a record is finished with how the run ended, not \"in "
                                   "progress\""));
    QSqlQuery query(database());
    // The first failure's reason stays in m_error. The reserve is deleted before finishShort, so
    // its room is free for the short end.
    auto abandon = [&](const QString &why) {
        query.exec(QStringLiteral("ROLLBACK"));
        fail(QStringLiteral("cannot write to the records file"), why);
        // The room held for the end is the room the short end is written in.
        giveBackReserve(record.id);
        finishShort(record, why);
        return false;
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return abandon(storeSqlError(query.lastError()));
    // Only what writeProgress did not store is inserted: with 12 checks and 10 written, the last 2
    // go in at positions 10 and 11.
    if (!insertChecks(record.id, record.checks.mid(checksWritten), checksWritten, &query) ||
        !insertPhases(record.id, record.phases.mid(phasesWritten), phasesWritten, &query))
        return abandon(storeSqlError(query.lastError()));
    // Here the logged columns are assigned, not appended, so record.log must hold the whole log
    // and replaces the text written during the run.
    const std::initializer_list<ColumnWritten> ending{ColumnWritten::AsFound, ColumnWritten::AtEnd,
                                                      ColumnWritten::AsLogged};
    query.prepare(QStringLiteral("UPDATE records SET %1 WHERE id = ? AND outcome = 'in progress'")
                      .arg(assignments(valueNames(ending))));
    bindAll(query, storedValues(record, ending) + QVariantList{record.id});
    if (!query.exec())
        return abandon(storeSqlError(query.lastError()));
    // No short end is attempted: the record already ended some other way. The reserve is given
    // back, but the run's lock stays in m_runLocks.
    if (query.numRowsAffected() != 1) {
        query.exec(QStringLiteral("ROLLBACK"));
        giveBackReserve(record.id);
        return fail(QStringLiteral("cannot write to the records file"),
                    QStringLiteral("the record %1 is no longer in progress (was the run "
                                   "taken for interrupted?)")
                        .arg(record.id));
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return abandon(storeSqlError(query.lastError()));
    // The reserve and the lock are released only after the commit succeeds.
    giveBackReserve(record.id);
    if (auto lock = m_runLocks.take(record.id))
        lock->unlock();
    return true;
}

QString RecordStore::keptWhileRunning(const Record &record)
{
    QSqlQuery query(database());
    // One row of three counts: stored checks, stored phases and the stored log's length, read by
    // subqueries.
    query.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM checks WHERE record_id = ?),"
                                 " (SELECT COUNT(*) FROM phases WHERE record_id = ?),"
                                 " (SELECT length(log) FROM records WHERE id = ?)"));
    bindAll(query, {record.id, record.id, record.id});
    // When the counts cannot be read, the message says so instead of giving numbers.
    if (!query.exec() || !query.next())
        return QStringLiteral("what it kept of its checks, phases and log could not be read");
    return QStringLiteral("it keeps what was written while the run went: %1 of its %2 checks, "
                          "%3 of its %4 phases and %5 of the %6 characters of its log")
        .arg(query.value(0).toLongLong())
        .arg(record.checks.size())
        .arg(query.value(1).toLongLong())
        .arg(record.phases.size())
        .arg(query.value(2).toLongLong())
        .arg(record.log.size());
}

void RecordStore::finishShort(const Record &record, const QString &why)
{
    // The whole record did not fit (a nearly full disk): its end, verdict and the reason
    // take a few bytes, and keep the next program from blaming a run that did end. What
    // the run wrote as it went stays; the error says how much of the run that is.
    QString error = QStringLiteral("the record could not be finished whole (%1); %2")
                        .arg(why, keptWhileRunning(record));
    // An error the run already carried comes first, followed by this one.
    if (!record.error.isEmpty())
        error = record.error + QStringLiteral("; ") + error;
    Record ended = record;
    ended.error = error;
    // The logged columns are left out, so the log written during the run stays as it was, and no
    // checks or phases are added.
    const std::initializer_list<ColumnWritten> ending{ColumnWritten::AsFound, ColumnWritten::AtEnd};
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE records SET %1 WHERE id = ? AND outcome = 'in progress'")
                      .arg(assignments(valueNames(ending))));
    bindAll(query, storedValues(ended, ending) + QVariantList{record.id});
    // The result is not reported. Only when the record was really ended is the lock released;
    // otherwise markInterrupted skips the record while the lock is held here.
    if (query.exec() && query.numRowsAffected() == 1) {
        if (auto lock = m_runLocks.take(record.id))
            lock->unlock();
    }
}

int RecordStore::markInterrupted()
{
    m_error.clear();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT id FROM records WHERE outcome = 'in progress'"))) {
        fail(QStringLiteral("cannot read the records file"), storeSqlError(query.lastError()));
        return -1;
    }
    // All ids are gathered before any update, because the same query object is reused for the
    // updates.
    QStringList candidates;
    while (query.next())
        candidates.append(query.value(0).toString());
    if (query.lastError().isValid()) {
        fail(QStringLiteral("cannot read the records file"), storeSqlError(query.lastError()));
        return -1;
    }
    int marked = 0;
    for (const QString &id : candidates) {
        // Runs begun by this store are alive and are never marked.
        if (m_runLocks.contains(id))
            continue;
        // A lock that no live process holds can be taken: its run is gone. A run on another
        // host sharing the file keeps its lock and its record.
        QLockFile lock(lockPath(id));
        lock.setStaleLockTime(0);
        // A lock file that no live process holds is taken, so its record is marked.
        if (!lock.tryLock(0))
            continue;
        query.prepare(
            QStringLiteral("UPDATE records SET outcome = 'interrupted', verdict = 'none', error = ?"
                           " WHERE id = ? AND outcome = 'in progress'"));
        query.addBindValue(QStringLiteral("the program writing this record stopped before the "
                                          "run ended"));
        query.addBindValue(id);
        if (!query.exec()) {
            fail(QStringLiteral("cannot write to the records file"),
                 storeSqlError(query.lastError()));
            return -1;
        }
        // Adds 0 when the record ended between the scan and the update.
        marked += query.numRowsAffected();
        giveBackReserve(id);
        // Unlocking removes the lock file.
        lock.unlock();
    }
    return marked;
}

bool RecordStore::loadDetails(Record *record)
{
    // A copy goes through the list version and is copied back only on success.
    QList<Record> one{*record};
    if (!loadDetails(&one))
        return false;
    *record = one.first();
    return true;
}

// The caller's records are expected without their lists loaded, since rows are appended to them.
// The pointers in byId stay valid because *records is never resized here.
bool RecordStore::loadDetails(QList<Record> *records)
{
    // A few queries for many records: each table is read once for the whole list.
    QHash<QString, Record *> byId;
    for (Record &record : *records)
        byId.insert(record.id, &record);
    for (qsizetype from = 0; from < records->size(); from += DetailsPerQuery) {
        const QList<Record> part = records->mid(from, DetailsPerQuery);
        QString marks = QStringLiteral("?");
        // n ids give n marks, for example "?,?,?" for 3; a part is never empty, because from stays
        // below the size.
        marks += QStringLiteral(",?").repeated(part.size() - 1);
        QSqlQuery query(database());
        query.setForwardOnly(true);
        auto run = [&](const QString &sql) {
            query.prepare(sql);
            for (const Record &record : part)
                query.addBindValue(record.id);
            // fail sets m_error and returns false, so run is false exactly when exec failed.
            return query.exec() || fail(QStringLiteral("cannot read the records file"),
                                        storeSqlError(query.lastError()));
        };
        // A damaged page ends a scan early; what was read is then not the whole record.
        auto scanned = [&]() {
            return !query.lastError().isValid() ||
                   fail(QStringLiteral("cannot read the records file"),
                        storeSqlError(query.lastError()));
        };
        // Each list's rows, by their names, appended to their records in position order.
        auto readList = [&](const QString &table, auto columns, auto listOf) {
            // Rows come sorted by record and position, so each list is filled in position order.
            if (!run(QStringLiteral("SELECT record_id, %1 FROM %2 WHERE record_id IN (%3)"
                                    " ORDER BY record_id, position")
                         .arg(joinedNames(columnNames(columns)), table, marks)))
                return false;
            const ColumnReader reader(query, columns);
            while (query.next()) {
                // The row type is the element type of the list that the accessor returns.
                typename std::remove_pointer_t<decltype(listOf(nullptr))>::value_type row;
                reader.read(query, &row);
                listOf(byId.value(query.value(0).toString()))->append(row);
            }
            return scanned();
        };
        // Inputs, checks and phases are read in that order; the first failure stops the load.
        if (!readList(QStringLiteral("inputs"), inputColumns(),
                      [](Record *record) { return record ? &record->inputs : nullptr; }) ||
            !readList(QStringLiteral("checks"), checkColumns(),
                      [](Record *record) { return record ? &record->checks : nullptr; }) ||
            !readList(QStringLiteral("phases"), phaseColumns(),
                      [](Record *record) { return record ? &record->phases : nullptr; }))
            return false;
        // The logged columns, which a listing leaves out, are read per record in a last query.
        const QStringList details = valueNames({ColumnWritten::AsLogged});
        if (!run(QStringLiteral("SELECT id, %1 FROM records WHERE id IN (%2)")
                     .arg(joinedNames(details), marks)))
            return false;
        const ColumnReader reader(query, recordColumns());
        while (query.next())
            reader.read(query, byId.value(query.value(0).toString()));
        if (!scanned())
            return false;
    }
    return true;
}

RecordStore::Lookup RecordStore::load(const QString &idOrPrefix, Record *record)
{
    m_error.clear();
    QSqlQuery query(database());
    // Ids are lower-case hex with dashes; a prefix of one is enough when it names one record.
    QString pattern = idOrPrefix.toLower();
    pattern.replace(u'%', QString()).replace(u'_', QString());
    query.prepare(
        QStringLiteral("SELECT %1 FROM records WHERE id LIKE ? LIMIT 2").arg(listedColumns()));
    query.addBindValue(pattern + u'%');
    if (!query.exec()) {
        fail(QStringLiteral("cannot read the records file"), storeSqlError(query.lastError()));
        return Lookup::Failed;
    }
    // An empty pattern, for example from an id of only "%", finds nothing instead of matching
    // every record.
    const bool any = !pattern.isEmpty() && query.next();
    if (query.lastError().isValid()) {
        fail(QStringLiteral("cannot read the records file"), storeSqlError(query.lastError()));
        return Lookup::Failed;
    }
    if (!any) {
        m_error = QStringLiteral("no record has the id %1").arg(idOrPrefix);
        return Lookup::NotFound;
    }
    Record found;
    ColumnReader(query, recordColumns()).read(query, &found);
    // A second match makes the prefix ambiguous unless the first row's id equals the pattern
    // exactly.
    if (query.next() && found.id != pattern) {
        m_error = QStringLiteral("more than one record has an id starting with %1").arg(idOrPrefix);
        return Lookup::Ambiguous;
    }
    if (!loadDetails(&found))
        return Lookup::Failed;
    if (m_readOnly)
        boundValues(&found);
    *record = found;
    return Lookup::Found;
}

bool RecordStore::list(const RecordFilter &filter, QList<Record> *records, bool whole)
{
    QList<Record> found;
    // Newest first. *records is replaced only when the whole pass succeeds.
    if (!forEach(filter, whole, Order::NewestFirst, [&](const Record &record) {
            found.append(record);
            return true;
        }))
        return false;
    *records = found;
    return true;
}

bool RecordStore::forEach(const RecordFilter &filter, bool whole, Order order,
                          const std::function<bool(const Record &)> &visit)
{
    m_error.clear();
    QStringList conditions;
    QVariantList values;
    auto where = [&](const char *condition, const QVariant &value) {
        conditions.append(QLatin1String(condition));
        values.append(value);
    };
    if (filter.kind)
        where("kind = ?", kindText(*filter.kind));
    if (filter.verdict)
        where("verdict = ?", verdictText(*filter.verdict));
    if (filter.outcome) {
        // Records stored before "cancelled" say "aborted": both are the same ending.
        if (*filter.outcome == Outcome::Cancelled)
            where("outcome IN (?, 'aborted')", outcomeText(*filter.outcome));
        else
            where("outcome = ?", outcomeText(*filter.outcome));
    }
    if (!filter.station.isEmpty())
        where("station = ?", filter.station);
    if (!filter.serial.isEmpty())
        where("serial = ?", filter.serial);
    if (!filter.sku.isEmpty())
        where("sku = ?", filter.sku);
    if (!filter.operatorName.isEmpty())
        where("operator = ?", filter.operatorName);
    // The start is inclusive and the end exclusive; both are compared as the text that utcText
    // gives.
    if (filter.since.isValid())
        where("started_utc >= ?", utcText(filter.since));
    if (filter.until.isValid())
        where("started_utc < ?", utcText(filter.until));
    QString sql = QStringLiteral("SELECT %1 FROM records").arg(listedColumns());
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // The limit keeps the newest records, whichever order they are handed out in.
    sql += QStringLiteral(" ORDER BY started_utc DESC, station DESC, sequence DESC");
    // A negative limit means no limit, and 0 gives no records.
    if (filter.limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(filter.limit);
    // The outer query only reorders the newest rows already chosen: a limit of 10 with OldestFirst
    // gives the newest 10 in rising order.
    if (order == Order::OldestFirst)
        sql = QStringLiteral("SELECT * FROM (%1) ORDER BY started_utc, station, sequence").arg(sql);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    // Records are handed out in chunks of DetailsPerQuery, so details are loaded per batch and
    // only one chunk is held at a time.
    QList<Record> chunk;
    const ColumnReader reader(query, recordColumns());
    auto handOut = [&]() {
        if (whole && !loadDetails(&chunk))
            return false;
        for (Record &record : chunk) {
            if (m_readOnly)
                boundValues(&record);
            // A visitor returning false stops the pass, and forEach returns false with m_error
            // left empty.
            if (!visit(record))
                return false;
        }
        chunk.clear();
        return true;
    };
    while (query.next()) {
        reader.read(query, &chunk.emplace_back());
        if (chunk.size() == DetailsPerQuery && !handOut())
            return false;
    }
    // A damaged page ends the scan early: what was read is not the whole answer.
    if (query.lastError().isValid())
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    // Hands out the last, partial chunk; an empty chunk loads nothing and returns true.
    return handOut();
}

bool RecordStore::pending(int limit, QList<Record> *records)
{
    QStringList ids;
    // QList::mid with a negative length takes the rest, so a negative limit gives every pending
    // record.
    return pendingIds(&ids) && loadWhole(ids.mid(0, limit), records);
}

bool RecordStore::pendingIds(QStringList *ids)
{
    m_error.clear();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Pending means finished, never marked sent and not set aside, oldest first: the order in
    // which they are sent.
    if (!query.exec(
            QStringLiteral("SELECT id FROM records r WHERE outcome <> 'in progress'"
                           " AND NOT EXISTS (SELECT 1 FROM uploads u WHERE u.record_id = r.id)"
                           " AND NOT EXISTS (SELECT 1 FROM set_aside a WHERE a.record_id = r.id)"
                           " ORDER BY started_utc, station, sequence")))
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    ids->clear();
    while (query.next())
        ids->append(query.value(0).toString());
    if (query.lastError().isValid())
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::loadWhole(const QStringList &ids, QList<Record> *records)
{
    m_error.clear();
    QHash<QString, Record> byId;
    for (qsizetype from = 0; from < ids.size(); from += DetailsPerQuery) {
        const QStringList part = ids.mid(from, DetailsPerQuery);
        QSqlQuery query(database());
        query.setForwardOnly(true);
        // A part of n ids gives one "?" plus n-1 ",?" marks.
        query.prepare(QStringLiteral("SELECT %1 FROM records WHERE id IN (?%2)")
                          .arg(listedColumns(), QStringLiteral(",?").repeated(part.size() - 1)));
        for (const QString &id : part)
            query.addBindValue(id);
        if (!query.exec())
            return fail(QStringLiteral("cannot read the records file"),
                        storeSqlError(query.lastError()));
        const ColumnReader reader(query, recordColumns());
        while (query.next()) {
            Record record;
            reader.read(query, &record);
            byId.insert(record.id, record);
        }
        if (query.lastError().isValid())
            return fail(QStringLiteral("cannot read the records file"),
                        storeSqlError(query.lastError()));
    }
    // The records come back in the order of ids, and any id no longer in the file fails the whole
    // load.
    QList<Record> found;
    for (const QString &id : ids) {
        const auto record = byId.constFind(id);
        if (record == byId.cend())
            return fail(QStringLiteral("cannot read the records file"),
                        QStringLiteral("the record %1 is gone").arg(id));
        found.append(*record);
    }
    if (!loadDetails(&found))
        return false;
    *records = found;
    return true;
}

int RecordStore::pendingCount()
{
    QSqlQuery query(database());
    // Counts by the same condition as pendingIds, and returns -1 with m_error set when it fails.
    if (!query.exec(QStringLiteral(
            "SELECT COUNT(*) FROM records r WHERE outcome <> 'in progress'"
            " AND NOT EXISTS (SELECT 1 FROM uploads u WHERE u.record_id = r.id)"
            " AND NOT EXISTS (SELECT 1 FROM set_aside a WHERE a.record_id = r.id)")) ||
        !query.next()) {
        fail(QStringLiteral("cannot read the records file"), storeSqlError(query.lastError()));
        return -1;
    }
    return query.value(0).toInt();
}

bool RecordStore::markSent(const QString &id)
{
    QSqlQuery query(database());
    // OR IGNORE keeps the first sent time of a record marked twice.
    query.prepare(
        QStringLiteral("INSERT OR IGNORE INTO uploads (record_id, sent_utc) VALUES (?, ?)"));
    query.addBindValue(id);
    query.addBindValue(utcText(QDateTime::currentDateTimeUtc()));
    if (!query.exec())
        return fail(QStringLiteral("cannot write to the records file"),
                    storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::setAside(const QString &id, const QString &reason)
{
    QSqlQuery query(database());
    // REPLACE updates the reason and time of a record set aside again.
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO set_aside (record_id, reason, set_utc) VALUES (?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(reason);
    query.addBindValue(utcText(QDateTime::currentDateTimeUtc()));
    if (!query.exec())
        return fail(QStringLiteral("cannot write to the records file"),
                    storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::setAsideRecords(QList<std::pair<QString, QString>> *records)
{
    QSqlQuery query(database());
    // Records set aside but sent since are left out, oldest set aside first.
    if (!query.exec(QStringLiteral("SELECT a.record_id, a.reason FROM set_aside a"
                                   " WHERE NOT EXISTS (SELECT 1 FROM uploads u"
                                   " WHERE u.record_id = a.record_id) ORDER BY a.set_utc")))
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    records->clear();
    while (query.next())
        records->append({query.value(0).toString(), query.value(1).toString()});
    if (query.lastError().isValid())
        return fail(QStringLiteral("cannot read the records file"),
                    storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::retrySetAside()
{
    QSqlQuery query(database());
    // Emptying the table makes every set-aside record pending again, in its place by start time.
    if (!query.exec(QStringLiteral("DELETE FROM set_aside")))
        return fail(QStringLiteral("cannot write to the records file"),
                    storeSqlError(query.lastError()));
    return true;
}

bool RecordStore::markSent(const QStringList &ids)
{
    if (ids.isEmpty())
        return true;
    QSqlDatabase db = database();
    // All ids are marked in one transaction, or none are; a failing markSent has already set
    // m_error.
    if (!db.transaction())
        return fail(QStringLiteral("cannot write to the records file"),
                    storeSqlError(db.lastError()));
    for (const QString &id : ids) {
        if (!markSent(id)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        const QString why = storeSqlError(db.lastError());
        db.rollback();
        return fail(QStringLiteral("cannot write to the records file"), why);
    }
    return true;
}

} // namespace Records
