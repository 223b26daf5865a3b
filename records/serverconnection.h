#pragma once

#include "records/recordsettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// The one way to the line's PostgreSQL server, for the sync and for the readers alike: the
// settings' TLS (verified unless the settings say otherwise, the password only through SCRAM
// bound to the channel), the connection's deadlines (connect_timeout, keepalives,
// tcp_user_timeout) and the session's (statement_timeout, lock_timeout).
namespace Records {

// The server's own words for a failure, else Qt's.
QString sqlErrorText(const QSqlError &error);

// Opens db, a QPSQL connection, to the server; false with why in words for the operator
// (never with a password).
bool openServerConnection(QSqlDatabase db, const ServerSettings &server, QString *why);

} // namespace Records
