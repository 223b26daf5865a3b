#include "records/recorduploader.h"

#include "records/columnsql.h"
#include "records/failurelist.h"
#include "records/recordqueries.h"
#include "records/unitsummaries.h"

#include <QLibrary>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace Records {

namespace {
// Records sent in one transaction on the server (a few statements, each a multi-row insert),
// and marked sent on the station in one transaction; fewer when their logs are long.
constexpr int BatchRecords = 200;
constexpr qsizetype BatchChars = 4 * 1024 * 1024;
// The server's records table: the record's described values, then what the server keeps
// beside them.
QStringList serverRecordColumns()
{
    return recordValueNames(true) +
           QStringList{QStringLiteral("digest"), QStringLiteral("station_identity")};
}

// The server's own words for a failure (named apart from the store's, which the
// Windows check compiles together with this file).
QString serverError(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}
} // namespace

RecordUploader::RecordUploader(RecordStore &store, const ServerSettings &server)
    : m_store(store), m_server(server),
      m_connection(QStringLiteral("records-server-") +
                   QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

RecordUploader::~RecordUploader()
{
    m_prepared.clear();
    closeServer();
    QSqlDatabase::removeDatabase(m_connection);
}

void RecordUploader::closeServer()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid() || !db.isOpen())
        return;
    // Its socket is no longer one to break once it is closed (its number may be reused).
    if (m_socketHandler)
        m_socketHandler(-1);
    db.close();
}

qintptr RecordUploader::serverSocket(const QSqlDatabase &db)
{
    // Qt's driver hands out libpq's connection; libpq itself, which the driver has loaded
    // already, says which socket it reads.
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return -1;
    using SocketOf = int (*)(const void *connection);
#ifdef Q_OS_WIN
    static const auto socketOf =
        reinterpret_cast<SocketOf>(QLibrary::resolve(QStringLiteral("libpq"), "PQsocket"));
#else
    static const auto socketOf =
        reinterpret_cast<SocketOf>(QLibrary::resolve(QStringLiteral("pq"), 5, "PQsocket"));
#endif
    void *const connection = *static_cast<void *const *>(handle.constData());
    return socketOf && connection ? socketOf(connection) : -1;
}

QStringList RecordUploader::serverSchema()
{
    return QStringList{
               QStringLiteral("CREATE TABLE records ("
                              " id uuid PRIMARY KEY,"
                              " digest text NOT NULL,"
                              " schema_version integer NOT NULL,"
                              " kind text NOT NULL,"
                              " station text NOT NULL,"
                              " sequence bigint NOT NULL,"
                              " operator text NOT NULL,"
                              " tool text NOT NULL,"
                              " tool_version text NOT NULL,"
                              " retry_of text NOT NULL,"
                              " port text NOT NULL,"
                              " device text NOT NULL,"
                              " identification text NOT NULL,"
                              " sku text NOT NULL,"
                              " serial text NOT NULL,"
                              " started_utc timestamptz NOT NULL,"
                              " ended_utc timestamptz,"
                              " utc_offset_s integer NOT NULL,"
                              " duration_ms bigint NOT NULL,"
                              " outcome text NOT NULL,"
                              " verdict text NOT NULL,"
                              " error text NOT NULL,"
                              " log text NOT NULL,"
                              " received_utc timestamptz NOT NULL DEFAULT now(),"
                              " station_identity text)"),
               QStringLiteral("CREATE TABLE inputs ("
                              " record_id uuid NOT NULL REFERENCES records(id),"
                              " position integer NOT NULL,"
                              " role text NOT NULL, name text NOT NULL,"
                              " size bigint NOT NULL, sha256 text NOT NULL,"
                              " PRIMARY KEY (record_id, position))"),
               QStringLiteral(
                   "CREATE TABLE checks ("
                   " record_id uuid NOT NULL REFERENCES records(id),"
                   " position integer NOT NULL,"
                   " command text NOT NULL, context text NOT NULL, address text NOT NULL,"
                   " expected text NOT NULL, read_value text NOT NULL, outcome text NOT NULL,"
                   " PRIMARY KEY (record_id, position))"),
               QStringLiteral("CREATE TABLE phases ("
                              " record_id uuid NOT NULL REFERENCES records(id),"
                              " position integer NOT NULL,"
                              " name text NOT NULL, outcome text NOT NULL,"
                              " checks integer NOT NULL, words bigint NOT NULL,"
                              " first_failing_address text NOT NULL,"
                              " PRIMARY KEY (record_id, position))"),
               QStringLiteral("CREATE INDEX records_serial ON records (serial, started_utc)"),
               QStringLiteral("CREATE INDEX records_sku ON records (sku, started_utc)"),
               QStringLiteral("CREATE INDEX records_station ON records (station, sequence)"),
               // One records file, one identity: a second record under its identity, station and
               // sequence is refused (a file copied to a second PC).
               QStringLiteral("CREATE UNIQUE INDEX records_station_identity"
                              " ON records (station_identity, station, sequence)"),
           } +
           RecordQueries::serverIndexes() + // the figures of "holvar serve"
           UnitSummaries::serverStep() + FailureList::serverStep();
}

bool RecordUploader::connectServer(QString *why)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    if (db.isOpen())
        return true;
    db.setHostName(m_server.host);
    db.setPort(m_server.port);
    db.setDatabaseName(m_server.database);
    db.setUserName(m_server.user);
    // libpq finds the password itself (~/.pgpass, $PGPASSFILE); a server that is down must
    // not hold the station up for long.
    // Encrypted unless the settings allow plaintext in so many words; the options are
    // checked plain values (RecordSettings), so none can smuggle in another.
    db.setConnectOptions(m_server.connectOptions().join(u';'));
    if (!db.open()) {
        *why = QStringLiteral("cannot reach the records server %1: %2")
                   .arg(m_server.describe(), serverError(db.lastError()));
        return false;
    }
    if (m_socketHandler)
        m_socketHandler(serverSocket(db));
    QSqlQuery query(db);
    // A batch is marked sent on the station only once its commit is on the server's disk,
    // whatever the server's own default.
    // A sync stuck behind a lock or a slow statement on the server ends with an error
    // instead of waiting for ever.
    // The timeouts are values like any other: bound, never spelled into the statement.
    const auto setTimeout = [&query, this](const QString &name) {
        query.prepare(QStringLiteral("SELECT set_config(?, ?, false)"));
        query.addBindValue(name);
        query.addBindValue(QStringLiteral("%1s").arg(m_server.timeoutSeconds));
        return query.exec();
    };
    if (!query.exec(QStringLiteral("SET standard_conforming_strings = on")) ||
        !query.exec(QStringLiteral("SET synchronous_commit = on")) ||
        !setTimeout(QStringLiteral("statement_timeout")) ||
        !setTimeout(QStringLiteral("lock_timeout"))) {
        *why = QStringLiteral("the records server %1 refused the session: %2")
                   .arg(m_server.describe(), serverError(query.lastError()));
        return false;
    }
    return true;
}

bool RecordUploader::ensureSchema(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT to_regclass('records') IS NOT NULL")) || !query.next()) {
        *why = QStringLiteral("cannot read the records server %1: %2")
                   .arg(m_server.describe(), serverError(query.lastError()));
        return false;
    }
    if (query.value(0).toBool())
        return ensureStationIdentity(why);
    db.transaction();
    for (const QString &statement : serverSchema()) {
        if (!query.exec(statement)) {
            *why = QStringLiteral("the records server %1 has no records tables, and this station "
                                  "may not make them: %2")
                       .arg(m_server.describe(), serverError(query.lastError()));
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *why = QStringLiteral("the records server %1 has no records tables, and this station "
                              "may not make them: %2")
                   .arg(m_server.describe(), serverError(db.lastError()));
        return false;
    }
    return true;
}

QStringList RecordUploader::serverStationIdentityStep()
{
    return {QStringLiteral("ALTER TABLE records ADD COLUMN IF NOT EXISTS station_identity text"),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS records_station_identity"
                           " ON records (station_identity, station, sequence)")};
}

bool RecordUploader::ensureStationIdentity(QString *why)
{
    // Tables made before station identities lack the column: the owner's sync adds it;
    // a station without that right stops with the statements its administrator runs.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE"
                                   " table_name = 'records' AND column_name = 'station_identity'"
                                   " AND table_schema = current_schema()")) ||
        !query.next()) {
        *why = QStringLiteral("cannot read the records server %1: %2")
                   .arg(m_server.describe(), serverError(query.lastError()));
        return false;
    }
    if (query.value(0).toInt() > 0)
        return true;
    db.transaction();
    for (const QString &statement : serverStationIdentityStep()) {
        if (!query.exec(statement)) {
            *why = QStringLiteral("the records server %1 has no station identities yet, and this "
                                  "station may not add them (%2); its owner runs: %3")
                       .arg(m_server.describe(), serverError(query.lastError()),
                            serverStationIdentityStep().join(QStringLiteral("; ")));
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *why = QStringLiteral("the records server %1 has no station identities yet: %2")
                   .arg(m_server.describe(), serverError(db.lastError()));
        return false;
    }
    return true;
}

void RecordUploader::ensureUnitSummaries(QStringList *warnings)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    auto present = [&] {
        return query.exec(QStringLiteral("SELECT to_regclass('test_runs') IS NOT NULL")) &&
               query.next() && query.value(0).toBool();
    };
    if (present())
        return;
    // Summing a large server's records once takes longer than a sync's statements may; the
    // trigger's lock keeps other stations' records waiting (within their lock timeout)
    // until the summaries are whole.
    db.transaction();
    QString why;
    if (!query.exec(QStringLiteral("SET LOCAL statement_timeout = '600s'")))
        why = serverError(query.lastError());
    for (const QString &statement : UnitSummaries::serverStep() + FailureList::serverStep()) {
        if (!why.isEmpty() || !query.exec(statement)) {
            if (why.isEmpty())
                why = serverError(query.lastError());
            break;
        }
    }
    if (why.isEmpty() && !db.commit())
        why = serverError(db.lastError());
    if (why.isEmpty())
        return;
    db.rollback();
    if (present()) // another station added them meanwhile
        return;
    warnings->append(QStringLiteral("warning: the records server %1 has no unit summaries, and "
                                    "this station may not add them (%2): holvar serve reads it "
                                    "more slowly until its owner runs records sync")
                         .arg(m_server.describe(), why));
}

namespace {
// A statement binds at most 65535 values (the protocol's limit); a few thousand go faster
// (measured: a statement of a batch's 16,000 takes the server far longer than four of 4,000).
constexpr int MaxBoundValues = 4000;

} // namespace

bool RecordUploader::insertRows(const QString &head, int columns, const QVariantList &values,
                                const QString &tail, QStringList *returned, QSqlError *error)
{
    const qsizetype rows = values.size() / columns;
    const qsizetype rowsEach = MaxBoundValues / columns;
    const QString row = u'(' + QStringList(columns, QStringLiteral("?")).join(u',') + u')';
    for (qsizetype first = 0; first < rows; first += rowsEach) {
        const qsizetype count = std::min(rowsEach, rows - first);
        QString sql = head;
        sql.reserve(head.size() + count * (row.size() + 1) + tail.size() + 1);
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                sql += u',';
            sql += row;
        }
        sql += tail;
        // Full chunks repeat one statement: the server parses it once per connection.
        std::shared_ptr<QSqlQuery> &query = m_prepared[sql];
        if (!query) {
            query = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_connection, false));
            query->setForwardOnly(true);
            if (!query->prepare(sql)) {
                *error = query->lastError();
                m_prepared.remove(sql);
                return false;
            }
        }
        for (qsizetype i = 0; i < count * columns; ++i)
            query->bindValue(int(i), values[first * columns + i]);
        if (!query->exec()) {
            *error = query->lastError();
            return false;
        }
        while (returned && query->next())
            returned->append(query->value(0).toString());
    }
    return true;
}

RecordUploader::Rows RecordUploader::rowsOf(const Record &record) const
{
    Rows rows;
    rows.digest = digest(record);
    for (const RecordColumn &column : recordColumns()) {
        if (column.isValue())
            rows.record.append(serverValue(column.form, column.get(record)));
    }
    rows.record += {serverValue(ColumnForm::OwnText, rows.digest),
                    serverValue(ColumnForm::OwnText, m_store.stationIdentity())};
    const QVariant id = serverValue(ColumnForm::OwnText, record.id);
    appendListValues(&rows.inputs, id, record.inputs, 0, inputColumns(), serverValue);
    appendListValues(&rows.checks, id, record.checks, 0, checkColumns(), serverValue);
    appendListValues(&rows.phases, id, record.phases, 0, phaseColumns(), serverValue);
    return rows;
}

bool RecordUploader::sendBatch(const QList<Record> &records, SyncResult *result, QStringList *sent)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    auto failed = [&](const QSqlError &error) {
        m_prepared.clear(); // what the failed transaction made is gone with it
        m_lastState = error.nativeErrorCode();
        result->error = QStringLiteral("the records server %1 did not take records %2 to %3: %4")
                            .arg(m_server.describe(), records.first().id, records.last().id,
                                 serverError(error));
        db.rollback();
        return false;
    };
    QHash<QString, Rows> rows;
    QVariantList recordValues;
    for (const Record &record : records) {
        const Rows &made = *rows.insert(record.id, rowsOf(record));
        recordValues += made.record;
    }
    // One transaction for the batch: the records that are not there yet go in with their
    // rows, or nothing does; a record's rows go in only when the record did.
    if (!db.transaction())
        return failed(db.lastError());
    QStringList insertedIds;
    QSqlError error;
    const QStringList recordNames = serverRecordColumns();
    if (!insertRows(
            QStringLiteral("INSERT INTO records (%1) VALUES ").arg(joinedNames(recordNames)),
            int(recordNames.size()), recordValues,
            QStringLiteral(" ON CONFLICT (id) DO NOTHING RETURNING id::text"), &insertedIds,
            &error))
        return failed(error);
    const QSet<QString> inserted(insertedIds.cbegin(), insertedIds.cend());
    QVariantList inputs, checks, phases, there;
    for (const Record &record : records) {
        const Rows &made = rows[record.id];
        if (inserted.contains(record.id)) {
            inputs += made.inputs;
            checks += made.checks;
            phases += made.phases;
        } else {
            there.append(serverValue(ColumnForm::OwnText, record.id));
        }
    }
    // A list's rows: the record's id and the row's position, then the described columns.
    const auto listHead = [](const char *table, QStringList names) {
        names.prepend(QStringLiteral("position"));
        names.prepend(QStringLiteral("record_id"));
        return std::pair{QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(QLatin1String(table), joinedNames(names)),
                         int(names.size())};
    };
    const std::pair<const QVariantList &, std::pair<QString, int>> children[] = {
        {inputs, listHead("inputs", columnNames(inputColumns()))},
        {checks, listHead("checks", columnNames(checkColumns()))},
        {phases, listHead("phases", columnNames(phaseColumns()))}};
    for (const auto &[values, head] : children) {
        if (!insertRows(head.first, head.second, values, {}, nullptr, &error))
            return failed(error);
    }
    // The records the server held already under these ids, by their digests (a batch holds
    // far fewer ids than a statement may bind).
    QHash<QString, QString> theirs;
    if (!there.isEmpty()) {
        query.prepare(QStringLiteral("SELECT id::text, digest FROM records WHERE id IN (%1)")
                          .arg(QStringList(there.size(), QStringLiteral("?")).join(u',')));
        for (const QVariant &id : std::as_const(there))
            query.addBindValue(id);
        if (!query.exec())
            return failed(query.lastError());
        while (query.next())
            theirs.insert(query.value(0).toString(), query.value(1).toString());
    }
    if (!db.commit())
        return failed(db.lastError());
    for (const Record &record : records) {
        if (inserted.contains(record.id)) {
            ++result->sent;
        } else if (theirs.value(record.id) == rows[record.id].digest) {
            ++result->alreadyThere;
        } else {
            result->conflicts.append(record.id);
            continue;
        }
        sent->append(record.id);
    }
    return true;
}

bool RecordUploader::refusedRecord() const
{
    // SQLSTATE classes that say "not this record": bad data (22), a constraint (23), no
    // right to insert it (42). Anything else (a lock or statement timeout, a connection
    // lost, a server shutting down) may pass: the records stay pending as they are.
    const QString state = m_lastState;
    return state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23")) ||
           state.startsWith(QLatin1String("42"));
}

SyncResult RecordUploader::sync(std::stop_token stop)
{
    SyncResult result;
    auto finish = [&]() {
        // A connection that failed may be dead (the server restarted): the next sync
        // connects anew.
        if (!result.error.isEmpty()) {
            m_prepared.clear();
            closeServer();
        }
        result.pending = m_store.pendingCount();
        if (result.pending < 0 && result.error.isEmpty())
            result.error = m_store.error();
        return result;
    };
    if (!m_server.isConfigured()) {
        result.error = QStringLiteral("no records server is set (ServerHost in records.conf)");
        return finish();
    }
    if (m_server.plaintext)
        result.warnings.append(
            QStringLiteral("warning: records go to %1 unencrypted (ServerPlaintext=yes in "
                           "records.conf)")
                .arg(m_server.describe()));
    if (!connectServer(&result.error) || !ensureSchema(&result.error))
        return finish();
    ensureUnitSummaries(&result.warnings);
    // The records pending now, oldest first; those finished meanwhile go at the next sync.
    QStringList ids;
    if (!m_store.pendingIds(&ids)) {
        result.error = m_store.error();
        return finish();
    }
    for (qsizetype next = 0; next < ids.size() && !stop.stop_requested();) {
        QList<Record> pending;
        if (!m_store.loadWhole(ids.mid(next, BatchRecords), &pending)) {
            result.error = m_store.error();
            break;
        }
        // A batch is cut short where its statement would grow too long (long logs).
        QList<Record> batch;
        qsizetype size = 0;
        for (const Record &record : std::as_const(pending)) {
            const qsizetype recordSize = record.log.size() + 200 * (record.checks.size() + 4);
            if (!batch.isEmpty() && size + recordSize > BatchChars)
                break;
            batch.append(record);
            size += recordSize;
        }
        next += batch.size();
        // Records the server holds differently are reported and stay pending.
        QStringList sent;
        if (!sendBatch(batch, &result, &sent)) {
            if (!refusedRecord())
                break;
            // The server refused something in this batch: each record alone, so that the
            // one it refuses is set aside and the others go.
            result.error.clear();
            bool stopped = false;
            for (const Record &record : std::as_const(batch)) {
                if (sendBatch({record}, &result, &sent))
                    continue;
                if (!refusedRecord()) {
                    stopped = true;
                    break;
                }
                const QString reason = result.error;
                result.error.clear();
                if (!m_store.setAside(record.id, reason)) {
                    result.error = m_store.error();
                    stopped = true;
                    break;
                }
                result.setAside.append({record.id, reason});
            }
            if (!m_store.markSent(sent) && result.error.isEmpty())
                result.error = m_store.error();
            if (stopped || !result.error.isEmpty())
                break;
            continue;
        }
        // The server has these on its disk: one local commit marks them all sent. A mark
        // lost here only means a harmless resend.
        if (!m_store.markSent(sent)) {
            result.error = m_store.error();
            break;
        }
    }
    return finish();
}

} // namespace Records
