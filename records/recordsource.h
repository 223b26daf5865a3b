#pragma once

#include "records/recordsettings.h"

#include <QSqlDatabase>
#include <QString>

// Where the line's figures are read from, for reading only: the station's records file,
// opened read-only (a reader never migrates, repairs or locks it), or the line's
// PostgreSQL server in a read-only session (a role with SELECT alone is enough).
namespace Records {

class RecordSource
{
public:
    RecordSource();
    ~RecordSource();
    RecordSource(const RecordSource &) = delete;
    RecordSource &operator=(const RecordSource &) = delete;

    bool openFile(const QString &path);
    bool openServer(const ServerSettings &server);
    // After a failed query on the server: drops the connection so that the next query
    // connects anew (the server may have restarted).
    void reset();
    // Connects again when the connection was dropped; false with error().
    bool ensureOpen();

    QSqlDatabase database() const;
    bool isServer() const { return m_server.isConfigured(); }
    // Why opening failed, in words for the operator; never with a password.
    const QString &error() const { return m_error; }

private:
    bool connectServer();

    QString m_connection;
    QString m_path;
    ServerSettings m_server;
    QString m_error;
};

} // namespace Records
