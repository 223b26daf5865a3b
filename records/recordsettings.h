#pragma once

#include <QString>

// The station's record settings, in the per-user settings store's Holvar folder
// (~/.config/Holvar/records.conf, section [Records]):
//   Station   the station's name (the host name when empty)
//   Operator  the operator's name (the login name when empty)
//   Path      the station's records file (default: records.sqlite in the Holvar folder of
//             the user's data directory, ~/.local/share/Holvar, which $XDG_DATA_HOME moves)
//   ServerHost, ServerPort, ServerDatabase, ServerUser, ServerOptions
//             the line's PostgreSQL server; no ServerHost means no server.
//   ServerRetrySeconds
//             how often the windows' uploader tries again while the server is down (60)
// A database password never goes here: libpq finds it in ~/.pgpass (or $PGPASSFILE), or
// the server trusts the station by peer or certificate.
namespace Records {

struct ServerSettings
{
    QString host; // empty: no server configured
    int port = 5432;
    QString database = QStringLiteral("holvar");
    QString user;
    QString options; // libpq connection options, e.g. "sslmode=require"
    // How long a connection attempt may take before the server counts as down.
    int connectTimeoutSeconds = 10;
    // How often a window's uploader tries again while the server is down.
    int retrySeconds = 60;

    bool isConfigured() const { return !host.isEmpty(); }
    // "user@host:port/database" for messages; never with a password.
    QString describe() const;
};

struct RecordSettings
{
    QString station;
    QString operatorName;
    QString path;
    ServerSettings server;
    // Why the settings cannot be used, e.g. a password in them; empty when they can.
    QString problem;

    // Reads the settings store and fills in the defaults.
    static RecordSettings load();
};

} // namespace Records
