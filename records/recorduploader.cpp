#include "recorduploader.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace Records {

namespace {
// Records read from the station per round; their marks are committed locally together.
constexpr int BatchSize = 200;

QString sqlError(const QSqlError &error)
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
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QStringList RecordUploader::serverSchema()
{
    return {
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
                       " received_utc timestamptz NOT NULL DEFAULT now())"),
        QStringLiteral("CREATE TABLE inputs ("
                       " record_id uuid NOT NULL REFERENCES records(id),"
                       " position integer NOT NULL,"
                       " role text NOT NULL, name text NOT NULL,"
                       " size bigint NOT NULL, sha256 text NOT NULL,"
                       " PRIMARY KEY (record_id, position))"),
        QStringLiteral("CREATE TABLE checks ("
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
    };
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
    QString options = QStringLiteral("connect_timeout=10");
    if (!m_server.options.isEmpty())
        options += u';' + m_server.options;
    db.setConnectOptions(options);
    if (!db.open()) {
        *why = QStringLiteral("cannot reach the records server %1: %2")
                   .arg(m_server.describe(), sqlError(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    // Each record's transaction commits without waiting for the server's disk; the
    // records are marked sent only after a durable commit that follows them (see
    // confirmDurable), so one disk flush covers a whole batch.
    if (!query.exec(QStringLiteral("SET standard_conforming_strings = on")) ||
        !query.exec(QStringLiteral("SET synchronous_commit = off"))) {
        *why = QStringLiteral("the records server %1 refused the session: %2")
                   .arg(m_server.describe(), sqlError(query.lastError()));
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
                   .arg(m_server.describe(), sqlError(query.lastError()));
        return false;
    }
    if (query.value(0).toBool())
        return true;
    db.transaction();
    for (const QString &statement : serverSchema()) {
        if (!query.exec(statement)) {
            *why = QStringLiteral("the records server %1 has no records tables, and this station "
                                  "may not make them: %2")
                       .arg(m_server.describe(), sqlError(query.lastError()));
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *why = QStringLiteral("the records server %1 has no records tables, and this station "
                              "may not make them: %2")
                   .arg(m_server.describe(), sqlError(db.lastError()));
        return false;
    }
    return true;
}

QString RecordUploader::literal(const QString &text) const
{
    // standard_conforming_strings is on: only the quote needs doubling. The server's text
    // type takes no NUL character; a log from a noisy line may hold one.
    QString escaped = text;
    escaped.replace(QChar(0), QChar(0xFFFD));
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

QString RecordUploader::insertStatement(const Record &record, const QString &digest) const
{
    const QString id = literal(record.id);
    const QStringList values{
        id,
        literal(digest),
        QString::number(record.schemaVersion),
        literal(kindText(record.kind)),
        literal(record.station),
        QString::number(record.sequence),
        literal(record.operatorName),
        literal(record.tool),
        literal(record.toolVersion),
        literal(record.retryOf),
        literal(record.port),
        literal(record.device),
        literal(record.identification),
        literal(record.sku),
        literal(record.serial),
        literal(utcText(record.started)),
        record.ended.isValid() ? literal(utcText(record.ended)) : QStringLiteral("NULL"),
        QString::number(record.utcOffsetSeconds),
        QString::number(record.durationMs),
        literal(outcomeText(record.outcome)),
        literal(verdictText(record.verdict)),
        literal(record.error),
        literal(record.log),
    };
    // One statement: the record, and its rows only when the record went in. The final
    // select sees the table as it was before the statement, so on a conflict it gives the
    // digest of the record the server already has.
    QString sql =
        QStringLiteral("WITH new AS (INSERT INTO records (id, digest, schema_version, kind, "
                       "station, sequence, operator, tool, tool_version, retry_of, port, device, "
                       "identification, sku, serial, started_utc, ended_utc, utc_offset_s, "
                       "duration_ms, outcome, verdict, error, log) VALUES (%1) "
                       "ON CONFLICT (id) DO NOTHING RETURNING id)")
            .arg(values.join(u','));
    QStringList rows;
    for (int i = 0; i < record.inputs.size(); ++i) {
        const InputFile &input = record.inputs[i];
        rows.append(QStringLiteral("(%1::uuid,%2,%3,%4,%5::bigint,%6)")
                        .arg(id)
                        .arg(i)
                        .arg(literal(input.role), literal(input.name))
                        .arg(input.size)
                        .arg(literal(input.sha256)));
    }
    if (!rows.isEmpty())
        sql +=
            QStringLiteral(", i AS (INSERT INTO inputs (record_id, position, role, name, size,"
                           " sha256) SELECT * FROM (VALUES %1) v WHERE EXISTS (SELECT 1 FROM new))")
                .arg(rows.join(u','));
    rows.clear();
    for (int i = 0; i < record.checks.size(); ++i) {
        const Check &check = record.checks[i];
        rows.append(QStringLiteral("(%1::uuid,%2,%3,%4,%5,%6,%7,%8)")
                        .arg(id)
                        .arg(i)
                        .arg(literal(check.command), literal(check.context), literal(check.address),
                             literal(check.expected), literal(check.read), literal(check.outcome)));
    }
    if (!rows.isEmpty())
        sql += QStringLiteral(", c AS (INSERT INTO checks (record_id, position, command, context,"
                              " address, expected, read_value, outcome) SELECT * FROM (VALUES %1) v"
                              " WHERE EXISTS (SELECT 1 FROM new))")
                   .arg(rows.join(u','));
    rows.clear();
    for (int i = 0; i < record.phases.size(); ++i) {
        const Phase &phase = record.phases[i];
        rows.append(QStringLiteral("(%1::uuid,%2,%3,%4,%5,%6::bigint,%7)")
                        .arg(id)
                        .arg(i)
                        .arg(literal(phase.name), literal(phase.outcome))
                        .arg(phase.checks)
                        .arg(phase.words)
                        .arg(literal(phase.firstFailingAddress)));
    }
    if (!rows.isEmpty())
        sql += QStringLiteral(", p AS (INSERT INTO phases (record_id, position, name, outcome,"
                              " checks, words, first_failing_address) SELECT * FROM (VALUES %1) v"
                              " WHERE EXISTS (SELECT 1 FROM new))")
                   .arg(rows.join(u','));
    sql += QStringLiteral(" SELECT (SELECT count(*) FROM new),"
                          " (SELECT digest FROM records WHERE id = %1::uuid)")
               .arg(id);
    return sql;
}

bool RecordUploader::confirmDurable(QString *why)
{
    // The server's log is written in order: once a later transaction is on its disk, so
    // are all the records committed before it. A transaction id makes this one write a
    // commit record, and synchronous_commit = on makes the commit wait for the disk.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!db.transaction() || !query.exec(QStringLiteral("SET LOCAL synchronous_commit = on")) ||
        !query.exec(QStringLiteral("SELECT txid_current()")) || !db.commit()) {
        *why = QStringLiteral("the records server %1 did not confirm the records it took: %2")
                   .arg(m_server.describe(),
                        sqlError(query.lastError().isValid() ? query.lastError() : db.lastError()));
        db.rollback();
        return false;
    }
    return true;
}

bool RecordUploader::flushMarks(QStringList *marks, SyncResult *result)
{
    if (marks->isEmpty())
        return true;
    QString why;
    if (!confirmDurable(&why)) {
        // Not known to be on the server's disk: they stay pending and go again.
        if (result->error.isEmpty())
            result->error = why;
        m_unconfirmedSent = m_unconfirmedAlready = 0;
        marks->clear();
        return false;
    }
    // The server has these already; marking them together costs one local commit, and a
    // mark lost here only means a harmless resend.
    QSqlDatabase db = m_store.database();
    db.transaction();
    for (const QString &id : std::as_const(*marks)) {
        if (!m_store.markSent(id)) {
            db.rollback();
            result->error = m_store.error();
            return false;
        }
    }
    if (!db.commit()) {
        result->error = QStringLiteral("cannot write to the records file %1: %2")
                            .arg(m_store.path(), sqlError(db.lastError()));
        return false;
    }
    result->sent += m_unconfirmedSent;
    result->alreadyThere += m_unconfirmedAlready;
    m_unconfirmedSent = m_unconfirmedAlready = 0;
    marks->clear();
    return true;
}

SyncResult RecordUploader::sync()
{
    SyncResult result;
    auto finish = [&]() {
        result.pending = m_store.pendingCount();
        return result;
    };
    if (!m_server.isConfigured()) {
        result.error = QStringLiteral("no records server is set (ServerHost in records.conf)");
        return finish();
    }
    if (!connectServer(&result.error) || !ensureSchema(&result.error))
        return finish();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    QStringList marks;
    // Records the server holds differently stay pending, at the head of the queue.
    int skipped = 0;
    for (;;) {
        QList<Record> batch;
        if (!m_store.pending(BatchSize + skipped, &batch)) {
            result.error = m_store.error();
            break;
        }
        batch = batch.mid(skipped);
        if (batch.isEmpty())
            break;
        for (const Record &record : std::as_const(batch)) {
            const QString ours = digest(record);
            if (!query.exec(insertStatement(record, ours)) || !query.next()) {
                result.error =
                    QStringLiteral("the records server %1 did not take record %2: %3")
                        .arg(m_server.describe(), record.id, sqlError(query.lastError()));
                flushMarks(&marks, &result);
                return finish();
            }
            const bool inserted = query.value(0).toInt() == 1;
            const QString theirs = query.value(1).toString();
            query.finish();
            if (inserted) {
                ++m_unconfirmedSent;
            } else if (theirs == ours) {
                ++m_unconfirmedAlready;
            } else {
                result.conflicts.append(record.id);
                ++skipped;
                continue;
            }
            marks.append(record.id);
        }
        if (!flushMarks(&marks, &result))
            break;
    }
    flushMarks(&marks, &result);
    return finish();
}

} // namespace Records
