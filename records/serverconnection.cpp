#include "records/serverconnection.h"

#include <QSqlQuery>

namespace Records {

QString sqlErrorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

bool openServerConnection(QSqlDatabase db, const ServerSettings &server, QString *why,
                          const std::function<void(const QSqlDatabase &)> &opened)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        return false;
    }
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    // libpq finds the password itself (~/.pgpass, $PGPASSFILE). The options are checked
    // plain values (RecordSettings), so none can smuggle in another.
    db.setConnectOptions(server.connectOptions().join(u';'));
    if (!db.open()) {
        *why = QStringLiteral("cannot reach the records server %1: %2")
                   .arg(server.describe(), sqlErrorText(db.lastError()));
        return false;
    }
    if (opened)
        opened(db);
    // A statement stuck behind a lock or a slow plan on the server ends with an error instead
    // of waiting for ever. The timeouts are values like any other: bound, never spelled into
    // the statement.
    QSqlQuery query(db);
    const auto setTimeout = [&query, &server](const QString &name) {
        query.prepare(QStringLiteral("SELECT set_config(?, ?, false)"));
        query.addBindValue(name);
        query.addBindValue(QStringLiteral("%1s").arg(server.timeoutSeconds));
        return query.exec();
    };
    if (!query.exec(QStringLiteral("SET standard_conforming_strings = on")) ||
        !setTimeout(QStringLiteral("statement_timeout")) ||
        !setTimeout(QStringLiteral("lock_timeout"))) {
        *why = QStringLiteral("the records server %1 refused the session: %2")
                   .arg(server.describe(), sqlErrorText(query.lastError()));
        return false;
    }
    return true;
}

} // namespace Records
