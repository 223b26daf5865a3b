#include "records/recorduploader.h"

#include "records/columnsql.h"
#include "records/failurelist.h"
#include "records/recordqueries.h"
#include "records/serverconnection.h"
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

QString serverError(const QSqlError &error)
{
    return sqlErrorText(error);
}

// A text as an SQL literal, for the statements a message gives the administrator to run.
QString sqlLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The trigger functions that run with their owner's rights (unit_summaries_add: an older
// server's, until its lists are made anew).
const QStringList OwnerFunctions{QStringLiteral("test_runs_add"),
                                 QStringLiteral("unit_summaries_add"),
                                 QStringLiteral("failures_add_checks"),
                                 QStringLiteral("failures_add_phases")};
} // namespace

const QString RecordUploader::StationGroup = QStringLiteral("holvar_station");
const QString RecordUploader::ViewerGroup = QStringLiteral("holvar_viewer");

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
    m_deadline.setSocket(-1);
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

QStringList RecordUploader::serverSchema(const QString &schema)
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
           UnitSummaries::serverStep(schema) + FailureList::serverStep(schema) +
           serverLineSecurity(schema);
}

QStringList RecordUploader::serverLineSecurity(const QString &schema)
{
    Q_UNUSED(schema); // the tables are named in the session's own schema
    // A station's own: the station names and identities its owner mapped to its role.
    const QString ownStation =
        QStringLiteral("EXISTS (SELECT 1 FROM station_roles m WHERE m.role = current_user"
                       " AND m.station = records.station"
                       " AND m.station_identity = records.station_identity)");
    QStringList step{
        // Filled by the owner: which station names and identities a role may write as.
        QStringLiteral("CREATE TABLE IF NOT EXISTS station_roles (role name NOT NULL,"
                       " station text NOT NULL, station_identity text NOT NULL,"
                       " PRIMARY KEY (role, station, station_identity),"
                       " UNIQUE (station, station_identity))"),
        QStringLiteral("REVOKE ALL ON records, inputs, checks, phases, test_runs, failures,"
                       " station_roles FROM PUBLIC"),
    };
    for (const char *table : {"records", "inputs", "checks", "phases", "station_roles"})
        step.append(
            QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(QLatin1String(table)));
    const auto policy = [&step](const QString &name, const QString &table, const QString &rest) {
        step.append(QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(name, table));
        step.append(QStringLiteral("CREATE POLICY %1 ON %2 %3").arg(name, table, rest));
    };
    policy(QStringLiteral("station_own_roles"), QStringLiteral("station_roles"),
           QStringLiteral("FOR SELECT TO %1 USING (role = current_user)").arg(StationGroup));
    policy(QStringLiteral("station_inserts"), QStringLiteral("records"),
           QStringLiteral("FOR INSERT TO %1 WITH CHECK (%2)").arg(StationGroup, ownStation));
    policy(QStringLiteral("station_reads"), QStringLiteral("records"),
           QStringLiteral("FOR SELECT TO %1 USING (%2)").arg(StationGroup, ownStation));
    policy(QStringLiteral("viewer_reads"), QStringLiteral("records"),
           QStringLiteral("FOR SELECT TO %1 USING (true)").arg(ViewerGroup));
    for (const char *table : {"inputs", "checks", "phases"}) {
        // Rows only under a record of its own that this very transaction inserted (its
        // xmin): never under another station's record, nor under a finished one later.
        policy(QStringLiteral("station_adds"), QLatin1String(table),
               QStringLiteral("FOR INSERT TO %1 WITH CHECK (EXISTS (SELECT 1 FROM records r"
                              " WHERE r.id = %2.record_id AND r.xmin = pg_current_xact_id()::xid))")
                   .arg(StationGroup, QLatin1String(table)));
        policy(QStringLiteral("viewer_reads"), QLatin1String(table),
               QStringLiteral("FOR SELECT TO %1 USING (true)").arg(ViewerGroup));
    }
    QStringList insertable = serverRecordColumns();
    step += {
        QStringLiteral("GRANT INSERT (%1) ON records TO %2")
            .arg(insertable.join(QStringLiteral(", ")), StationGroup),
        QStringLiteral("GRANT SELECT (id, digest, xmin) ON records TO %1").arg(StationGroup),
        QStringLiteral("GRANT INSERT ON inputs, checks, phases TO %1").arg(StationGroup),
        QStringLiteral("GRANT SELECT ON station_roles TO %1").arg(StationGroup),
        QStringLiteral("GRANT SELECT ON records, inputs, checks, phases, test_runs,"
                       " failures TO %1")
            .arg(ViewerGroup),
    };
    return step;
}

bool RecordUploader::connectServer(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isValid()) {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            *why = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
            return false;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    }
    if (db.isOpen())
        return true;
    // Connecting is bounded by libpq's connect_timeout; every step after by the deadline.
    // The socket is watched (and may be broken by another thread) from the session's first
    // statement on.
    const auto opened = [this](const QSqlDatabase &open) {
        const qintptr socket = serverSocket(open);
        m_deadline.setSocket(socket);
        if (m_socketHandler)
            m_socketHandler(socket);
        startStep();
    };
    if (!openServerConnection(db, m_server, why, opened)) {
        closeServer();
        return false;
    }
    startStep();
    QSqlQuery query(db);
    const auto refused = [&] {
        *why = m_deadline.expired()
                   ? QStringLiteral("the records server %1 did not answer within %2 s "
                                    "(ServerTimeoutSeconds)")
                         .arg(m_server.describe())
                         .arg(m_server.timeoutSeconds)
                   : QStringLiteral("the records server %1 refused the session: %2")
                         .arg(m_server.describe(), serverError(query.lastError()));
        closeServer();
        return false;
    };
    // A batch is marked sent on the station only once its commit is on the server's disk,
    // whatever the server's own default.
    if (!query.exec(QStringLiteral("SET synchronous_commit = on")) ||
        !query.exec(QStringLiteral(
            "SELECT r.rolsuper, pg_has_role(session_user, d.datdba, 'MEMBER'), o.rolsuper,"
            " quote_ident(o.rolname), o.rolname, session_user, quote_ident(session_user)"
            " FROM pg_roles r, pg_database d,"
            " pg_roles o WHERE r.rolname = session_user AND d.datname = current_database()"
            " AND o.oid = d.datdba")) ||
        !query.next())
        return refused();
    m_superuser = query.value(0).toBool();
    const bool member = query.value(1).toBool();
    const bool ownerSuperuser = query.value(2).toBool();
    const QString quotedOwner = query.value(3).toString();
    m_owner = query.value(4).toString();
    m_sessionRole = query.value(5).toString();
    m_quotedSessionRole = query.value(6).toString();
    m_role = m_sessionRole;
    // The line's administrator logs in as a member of the role that owns the database (a
    // role that cannot log in): its sync makes and changes the tables as that role.
    if (!m_superuser && !ownerSuperuser && member && m_role != m_owner) {
        if (!query.exec(QStringLiteral("SET ROLE ") + quotedOwner))
            return refused();
        m_role = m_owner;
    }
    if (!query.exec(QStringLiteral("SELECT coalesce(quote_ident(current_schema()), 'public')")) ||
        !query.next())
        return refused();
    m_schema = query.value(0).toString();
    m_deadline.stop();
    return true;
}

void RecordUploader::startStep(int seconds)
{
    // The server ends its own statements after the timeout and says so; the client waits a
    // little longer before it takes the network for gone.
    const int allowed = seconds > 0 ? seconds : m_server.timeoutSeconds;
    m_deadline.start(std::chrono::seconds(allowed + std::max(2, allowed / 5)));
}

QString RecordUploader::schemaRefusal(const QString &what) const
{
    if (!m_superuser)
        return {};
    return QStringLiteral("records sync does not %1 the records server's tables as the "
                          "superuser %2: whatever a station left in a superuser's way runs with "
                          "every right. Sync as a login role that is a member of the role that "
                          "owns the database (%3; holvar_owner in the README's server set-up, a "
                          "role that cannot log in)")
        .arg(what, m_sessionRole, m_owner);
}

bool RecordUploader::runStep(const QStringList &statements, QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    startStep();
    if (!db.transaction()) {
        *why = serverError(db.lastError());
        return false;
    }
    // The server's notices ("... does not exist, skipping") are no news for the operator.
    for (const QString &statement :
         QStringList{QStringLiteral("SET LOCAL client_min_messages = warning")} + statements) {
        startStep();
        if (!query.exec(statement)) {
            *why = serverError(query.lastError());
            db.rollback();
            return false;
        }
    }
    startStep();
    if (!db.commit()) {
        *why = serverError(db.lastError());
        return false;
    }
    return true;
}

bool RecordUploader::ensureSchema(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    startStep();
    query.prepare(QStringLiteral("SELECT to_regclass('records') IS NOT NULL,"
                                 " to_regrole(?) IS NOT NULL AND to_regrole(?) IS NOT NULL"));
    query.addBindValue(StationGroup);
    query.addBindValue(ViewerGroup);
    if (!query.exec() || !query.next()) {
        *why = QStringLiteral("cannot read the records server %1: %2")
                   .arg(m_server.describe(), serverError(query.lastError()));
        return false;
    }
    if (query.value(0).toBool())
        return ensureStationIdentity(why);
    const QString cannot =
        QStringLiteral("the records server %1 has no records tables, and this station may not "
                       "make them: %2");
    if (const QString refusal = schemaRefusal(QStringLiteral("make")); !refusal.isEmpty()) {
        *why = cannot.arg(m_server.describe(), refusal);
        return false;
    }
    if (!query.value(1).toBool()) {
        *why = cannot.arg(m_server.describe(),
                          QStringLiteral("the roles its tables' rights go to are missing; a "
                                         "superuser makes them once: CREATE ROLE %1 NOLOGIN; "
                                         "CREATE ROLE %2 NOLOGIN")
                              .arg(StationGroup, ViewerGroup));
        return false;
    }
    QString reason;
    if (!runStep(serverSchema(m_schema), &reason)) {
        *why = cannot.arg(m_server.describe(), reason);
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
    startStep();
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
    QString reason = schemaRefusal(QStringLiteral("change"));
    if (!reason.isEmpty() || !runStep(serverStationIdentityStep(), &reason)) {
        *why = QStringLiteral("the records server %1 has no station identities yet, and this "
                              "station may not add them (%2); its owner runs: %3")
                   .arg(m_server.describe(), reason,
                        serverStationIdentityStep().join(QStringLiteral("; ")));
        return false;
    }
    return true;
}

bool RecordUploader::ensureLineSecurity(QString *why, QStringList *warnings)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // The functions that run with the owner's rights and would look names up elsewhere than
    // in the tables' schema first (the session's temporary schema, where any station may
    // make a table of the same name).
    const QString safePath = QStringLiteral("search_path=pg_catalog, %1, pg_temp").arg(m_schema);
    startStep();
    query.prepare(
        QStringLiteral("SELECT c.relrowsecurity AND to_regclass('station_roles') IS NOT NULL,"
                       " (SELECT string_agg(p.proname::text, ',') FROM pg_proc p"
                       " WHERE p.pronamespace = c.relnamespace AND p.prosecdef"
                       " AND p.proname::text = ANY(string_to_array(?, ','))"
                       " AND NOT coalesce(p.proconfig @> ARRAY[?::text], false))"
                       " FROM pg_class c WHERE c.oid = to_regclass('records')"));
    query.addBindValue(OwnerFunctions.join(u','));
    query.addBindValue(safePath);
    if (!query.exec() || !query.next()) {
        *why = QStringLiteral("cannot read the records server %1: %2")
                   .arg(m_server.describe(), serverError(query.lastError()));
        return false;
    }
    const bool secured = query.value(0).toBool();
    const QStringList unsafe = query.value(1).toString().split(u',', Qt::SkipEmptyParts);
    if (secured && unsafe.isEmpty())
        return true;
    QStringList step;
    for (const QString &name : unsafe) {
        if (OwnerFunctions.contains(name)) // names from the server, taken only when known
            step.append(QStringLiteral("ALTER FUNCTION %1() SET search_path = pg_catalog, %2, "
                                       "pg_temp")
                            .arg(name, m_schema));
    }
    if (!secured)
        step += serverLineSecurity(m_schema);
    QString reason = schemaRefusal(QStringLiteral("change"));
    if (m_superuser) {
        *why = reason;
        return false;
    }
    if (runStep(step, &reason))
        return true;
    warnings->append(QStringLiteral("warning: the records server %1 lets a station write as "
                                    "another (%2), and this station may not change that (%3): "
                                    "its owner runs holvar records sync")
                         .arg(m_server.describe(),
                              secured ? QStringLiteral("its summaries' functions search the "
                                                       "session's temporary tables first")
                                      : QStringLiteral("no row-level security"),
                              reason));
    return true;
}

void RecordUploader::ensureUnitSummaries(QStringList *warnings)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    startStep();
    auto present = [&] {
        return query.exec(QStringLiteral("SELECT to_regclass('test_runs') IS NOT NULL")) &&
               query.next() && query.value(0).toBool();
    };
    if (present())
        return;
    // Summing a large server's records once takes longer than a sync's statements may; the
    // trigger's lock keeps other stations' records waiting (within their lock timeout)
    // until the summaries are whole.
    QString why = schemaRefusal(QStringLiteral("change"));
    constexpr int SummingSeconds = 600;
    startStep(SummingSeconds);
    db.transaction();
    if (why.isEmpty() && !query.exec(QStringLiteral("SET LOCAL statement_timeout = '600s'")))
        why = serverError(query.lastError());
    // The rights and policies again too: the lists are new tables.
    for (const QString &statement : UnitSummaries::serverStep(m_schema) +
                                        FailureList::serverStep(m_schema) +
                                        serverLineSecurity(m_schema)) {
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
        startStep();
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
        result->error = batchError(records, error);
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
    startStep();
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
        startStep();
        if (!query.exec())
            return failed(query.lastError());
        while (query.next())
            theirs.insert(query.value(0).toString(), query.value(1).toString());
    }
    startStep();
    if (!db.commit())
        return failed(db.lastError());
    m_deadline.stop();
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

QString RecordUploader::batchError(const QList<Record> &records, const QSqlError &error) const
{
    QString text = QStringLiteral("the records server %1 did not take records %2 to %3: %4")
                       .arg(m_server.describe(), records.first().id, records.last().id,
                            m_deadline.expired() ? QStringLiteral("it did not answer within %1 s "
                                                                  "(ServerTimeoutSeconds)")
                                                       .arg(m_server.timeoutSeconds)
                                                 : serverError(error));
    // No right to write these records: a station's role writes only as the stations its
    // owner mapped to it; the words say what the owner runs for this one.
    if (error.nativeErrorCode() == QLatin1String("42501") && !m_deadline.expired()) {
        const Record &record = records.first();
        text +=
            QStringLiteral(". The role %1 writes records only as the stations the server's "
                           "owner gave it; for this station the owner runs: GRANT %2 TO "
                           "%3; INSERT INTO station_roles (role, station, station_identity) "
                           "VALUES (%4, %5, %6)")
                .arg(m_sessionRole, StationGroup, m_quotedSessionRole, sqlLiteral(m_sessionRole),
                     sqlLiteral(record.station), sqlLiteral(m_store.stationIdentity()));
    }
    return text;
}

bool RecordUploader::refusedRecord() const
{
    // SQLSTATE classes that say "not this record": bad data (22), a constraint (23).
    // Anything else is about the server or this station's rights, not the record (no such
    // table or column, no right to write, a lock or statement timeout, a connection lost, a
    // server shutting down): the records stay pending as they are until it is mended.
    const QString state = m_lastState;
    return state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23"));
}

SyncResult RecordUploader::sync(std::stop_token stop)
{
    SyncResult result;
    auto finish = [&]() {
        m_deadline.stop();
        // A connection that failed may be dead (the server restarted): the next sync
        // connects anew.
        if (!result.error.isEmpty()) {
            m_prepared.clear();
            closeServer();
        }
        result.pending = m_store.pendingCount();
        if (result.pending < 0 && result.error.isEmpty())
            result.error = m_store.error();
        // Records left off the server are never a sync that went through.
        if (result.pending > int(result.conflicts.size()) && result.error.isEmpty())
            result.error = QStringLiteral("%1 record(s) finished while the sync ran still wait; "
                                          "the next sync sends them")
                               .arg(result.pending - result.conflicts.size());
        return result;
    };
    if (!m_server.isConfigured()) {
        result.error = QStringLiteral("no records server is set (ServerHost in records.conf)");
        return finish();
    }
    result.warnings += m_server.warnings();
    if (!connectServer(&result.error) || !ensureSchema(&result.error))
        return finish();
    ensureUnitSummaries(&result.warnings);
    if (!ensureLineSecurity(&result.error, &result.warnings))
        return finish();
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
