#pragma once

#include "recordsettings.h"
#include "recordstore.h"

#include <QString>
#include <QStringList>

namespace Records {

struct SyncResult
{
    int sent = 0;          // records the server took now
    int alreadyThere = 0;  // records it had already (an answer lost before): marked sent
    QStringList conflicts; // ids under which the server holds a different record
    int pending = 0;       // records still waiting after this sync
    QString error;         // why the sync stopped early; empty when it went through
    bool ok() const { return error.isEmpty() && conflicts.isEmpty(); }
};

// Sends the station's finished records to the line's PostgreSQL server, oldest first. Each
// record goes with its inputs, checks and phases in one statement, and so in one
// transaction, as "insert unless the id is there"; only once the server's commit is on its
// disk is it marked sent on the station. An answer lost on the way leaves the record pending, and
// the next sync finds it there already: the same record (same digest) is then marked sent, a
// different one is reported and left pending. A server that cannot be reached leaves everything
// pending.
class RecordUploader
{
public:
    RecordUploader(RecordStore &store, const ServerSettings &server);
    ~RecordUploader();
    RecordUploader(const RecordUploader &) = delete;
    RecordUploader &operator=(const RecordUploader &) = delete;

    SyncResult sync();

    // The server's tables, for the line's administrator (the stations need only the right
    // to insert and select). The uploader makes them itself when they are missing and its
    // role may.
    static QStringList serverSchema();

private:
    bool connectServer(QString *why);
    bool ensureSchema(QString *why);
    QString literal(const QString &text) const;
    QString insertStatement(const Record &record, const QString &digest) const;
    bool confirmDurable(QString *why);
    bool flushMarks(QStringList *marks, SyncResult *result);

    RecordStore &m_store;
    ServerSettings m_server;
    QString m_connection;
    // Taken by the server, not yet known to be on its disk.
    int m_unconfirmedSent = 0;
    int m_unconfirmedAlready = 0;
};

} // namespace Records
