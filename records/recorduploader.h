#pragma once

#include "records/recordsettings.h"
#include "records/recordstore.h"
#include "records/socketbreak.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stop_token>

namespace Records {

struct SyncResult
{
    int sent = 0;          // records the server took now
    int alreadyThere = 0;  // records it had already (an answer lost before): marked sent
    QStringList conflicts; // ids under which the server holds a different record
    int pending = 0;       // records still waiting after this sync
    QString error;         // why the sync stopped early; empty when it went through
    QStringList warnings;  // said on every sync, e.g. a connection that is not encrypted
    // Records the server refused during this sync (id, the server's reason): set aside so
    // that later records went on.
    QList<std::pair<QString, QString>> setAside;
    bool ok() const { return error.isEmpty() && conflicts.isEmpty() && setAside.isEmpty(); }
};

// Sends the station's finished records to the line's PostgreSQL server, oldest first, in
// batches: each batch of records goes with their inputs, checks and phases in one
// transaction, the records as a multi-row "insert unless the id is there", then the rows
// of those that went in (a record never goes in without its rows, and a batch goes in whole
// or not at all); the ids that were there already are looked up by their digests. Once the
// server's commit is on its disk, the batch is marked sent on the station in one transaction. An
// answer lost on the way leaves the records pending, and the next sync finds them there already:
// the same record (same digest) is then marked sent, a different one is reported and left pending.
// A server that cannot be reached leaves everything pending. Every value goes to the server
// bound to a prepared statement, never spelled into the SQL.
class RecordUploader
{
public:
    RecordUploader(RecordStore &store, const ServerSettings &server);
    ~RecordUploader();
    RecordUploader(const RecordUploader &) = delete;
    RecordUploader &operator=(const RecordUploader &) = delete;

    // Sends what is pending; a stop request ends it between two batches.
    SyncResult sync(std::stop_token stop = {});

    // Hears the socket of each connection to the server once it is open, and -1 before it
    // is closed: another thread may shut that socket down (breakSocket) to end at once a
    // statement that a server gone silent holds. Set before the first sync.
    void setSocketHandler(std::function<void(qintptr socket)> handler)
    {
        m_socketHandler = std::move(handler);
    }

    // The server's tables, made by the line's administrator's sync as the role that owns
    // the database; schema: where they go, quoted as an identifier.
    static QStringList serverSchema(const QString &schema = QStringLiteral("public"));
    // The step that adds station identities to tables made before them.
    static QStringList serverStationIdentityStep();
    // Who may do what on the server's tables: every station's role (a member of
    // StationGroup) inserts records only under the station names and identities that
    // station_roles maps to it, adds inputs, checks and phases only to the records it
    // inserts in the same transaction, reads back only the id and digest of its own; the
    // dashboard's readers (members of ViewerGroup) read everything; nobody else anything.
    // Functions that run with the owner's rights look names up in the schema alone.
    static QStringList serverLineSecurity(const QString &schema = QStringLiteral("public"));
    static const QString StationGroup;
    static const QString ViewerGroup;

private:
    bool connectServer(QString *why);
    void closeServer();
    static qintptr serverSocket(const QSqlDatabase &db);
    // Runs the statements in one transaction; false with why.
    bool runStep(const QStringList &statements, QString *why);
    // Why the schema may not be made or changed in this session (a superuser's), else empty.
    QString schemaRefusal(const QString &what) const;
    bool ensureSchema(QString *why);
    bool ensureStationIdentity(QString *why);
    // Row-level security and the owner-only search path on a server made before them: the
    // owner's sync adds them; a station warns.
    bool ensureLineSecurity(QString *why, QStringList *warnings);
    // The words for a batch the server did not take.
    QString batchError(const QList<Record> &records, const QSqlError &error) const;
    // A step of work on the network begins; it may take the settings' timeout (or this long).
    void startStep(int seconds = 0);
    // Adds the units' summaries of "holvar serve" to tables made before them, when this role
    // may; without them the dashboard reads the records alone (slower), so a station that
    // may not add them syncs on with a warning.
    void ensureUnitSummaries(QStringList *warnings);
    // A record as rows of the server's tables: the values each row binds, row after row.
    struct Rows
    {
        QString digest;
        QVariantList record;
        QVariantList inputs, checks, phases;
    };
    Rows rowsOf(const Record &record) const;
    // Inserts rows of "columns" values each (back to back in "values"), a few thousand values
    // a statement; "tail" follows each VALUES list (ON CONFLICT ..., RETURNING ...), and the
    // first column returned goes to *returned when asked for.
    bool insertRows(const QString &head, int columns, const QVariantList &values,
                    const QString &tail, QStringList *returned, QSqlError *error);
    // Sends one batch; the ids the server has now (sent or there already) go to *sent.
    bool sendBatch(const QList<Record> &records, SyncResult *result, QStringList *sent);
    // Whether the last failed batch was refused for what it held (not for a timeout or a
    // lost connection).
    bool refusedRecord() const;

    RecordStore &m_store;
    ServerSettings m_server;
    SocketDeadline m_deadline;
    bool m_superuser = false; // the session's role
    QString m_sessionRole;    // the role the station logged in as
    QString m_quotedSessionRole;
    QString m_role;   // the session's role (the database's owner once taken)
    QString m_owner;  // the database's owner
    QString m_schema; // the tables' schema, quoted
    QString m_connection;
    QString m_lastState; // the SQLSTATE of the last failed statement
    // The statements prepared on this connection, by their SQL.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    std::function<void(qintptr)> m_socketHandler;
};

} // namespace Records
