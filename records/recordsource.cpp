/*
 * Opens a read-only connection to the line's records, either a SQLite records file or a PostgreSQL
 * server, under a Qt connection name unique to each instance. openFile and openServer register the
 * driver under that name, and the destructor closes and unregisters it. For a server,
 * connectServer opens the session, makes it read-only and checks that the records table exists.
 * reset drops a server connection after a failed query, and ensureOpen reconnects it before the
 * next one.
 */
#include "records/recordsource.h"

#include "records/readonlyrecords.h"
#include "records/serverconnection.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace Records {

// A fresh UUID per instance keeps two sources in one process from sharing Qt's named connection.
RecordSource::RecordSource()
    : m_connection(QStringLiteral("records-reader-") +
                   QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

RecordSource::~RecordSource()
{
    {
        // The handle lives in its own block so it is released before removeDatabase, which expects
        // no copies of the connection to remain.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase RecordSource::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool RecordSource::openFile(const QString &path)
{
    m_path = path;
    const QString shown = QDir::toNativeSeparators(path);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_error = QStringLiteral("cannot open the records file %1: Qt's SQLite driver (QSQLITE) "
                                 "is not installed")
                      .arg(shown);
        return false;
    }
    // The connection stays registered even if reading fails; the destructor removes it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    QString why;
    if (!openRecordsForReading(db, path, &why)) {
        m_error = QStringLiteral("cannot read the records file %1: %2").arg(shown, why);
        return false;
    }
    return true;
}

bool RecordSource::openServer(const ServerSettings &server)
{
    m_server = server;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_error = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return false;
    }
    // This only registers the driver; connectServer opens it with m_server.
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    return connectServer();
}

bool RecordSource::connectServer()
{
    QSqlDatabase db = database();
    if (!openServerConnection(db, m_server, &m_error)) {
        db.close();
        return false;
    }
    // Whatever the role may do, this session only reads. The figures group a period's
    // tests by unit in memory: room for a line's week keeps them off the disk.
    QSqlQuery query(db);
    // The chain stops at the first statement that fails, so lastError names that statement's
    // failure; the last query yields one boolean row.
    if (!query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) ||
        !query.exec(QStringLiteral("SET work_mem = '64MB'")) ||
        !query.exec(QStringLiteral("SELECT to_regclass('records') IS NOT NULL")) || !query.next()) {
        m_error = QStringLiteral("cannot read the records server %1: %2")
                      .arg(m_server.describe(), sqlErrorText(query.lastError()));
        db.close();
        return false;
    }
    // False when no table named records exists yet.
    if (!query.value(0).toBool()) {
        m_error =
            QStringLiteral("the records server %1 holds no records yet").arg(m_server.describe());
        db.close();
        return false;
    }
    return true;
}

void RecordSource::reset()
{
    // A file source is left open; only a server connection is dropped.
    if (!isServer())
        return;
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
}

bool RecordSource::ensureOpen()
{
    if (database().isOpen())
        return true;
    // A closed file source stays closed and returns false, with m_error unchanged.
    return isServer() && connectServer();
}

} // namespace Records
