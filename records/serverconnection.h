#pragma once

#include "records/recordsettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

// The one way to the line's PostgreSQL server, for the sync and for the readers alike: the
// settings' TLS (verified unless the settings say otherwise, the password only through SCRAM
// bound to the channel), the connection's deadlines (connect_timeout, keepalives,
// tcp_user_timeout) and the session's (statement_timeout, lock_timeout).
namespace Records {

// The server's own words for a failure, else Qt's.
QString sqlErrorText(const QSqlError &error);

// Opens db, a QPSQL connection, to the server; false with why in words for the operator
// (never with a password). opened, when given, hears of the connection before the session's
// first statement (to watch its socket). On false the caller closes db.
bool openServerConnection(QSqlDatabase db, const ServerSettings &server, QString *why,
                          const std::function<void(const QSqlDatabase &)> &opened = {});

} // namespace Records
