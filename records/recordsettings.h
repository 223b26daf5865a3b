#pragma once

#include <QString>
#include <QStringList>

// The station's record settings, in the per-user settings folder's Holvar folder
// (~/.config/Holvar/records.conf, which $XDG_CONFIG_HOME moves), section [Records]:
//   Station   the station's name (the host name when empty)
//   Operator  the operator's name (the login name when empty)
//   Path      the station's records file (default: records.sqlite in the Holvar folder of
//             the user's data directory, ~/.local/share/Holvar, which $XDG_DATA_HOME moves);
//             "~/" is the user's home; a relative path is refused (it would name another
//             file in every working folder)
//   ServerHost, ServerPort, ServerDatabase, ServerUser
//             the line's PostgreSQL server; no ServerHost means no server.
//   ServerOptions
//             further libpq options, "name=value" separated by ";" or blanks
//             (application_name=..., keepalives_idle=...); TLS has its own keys below
//   ServerRootCertificate
//             the CA that signed the server's certificate: the server's certificate and name
//             are verified (sslmode verify-full). A server reached over TCP without it is
//             refused, unless ServerUnverified says so
//   ServerUnverified
//             "yes" connects encrypted without verifying the server (require; each sync warns)
//   ServerCertificate, ServerKey
//             the station's own certificate and key, for servers that ask for one
//   ServerPlaintext
//             "yes" allows an unencrypted connection (each sync warns); the default is no
//   ServerTimeoutSeconds
//             how long one statement, a wait for a lock on the server, or any wait for the
//             network may take (30)
//   ServerRetrySeconds
//             how often the windows' uploader tries again while the server is down (60)
// Any other key, a key in another case, or a section other than [Records] and [Dashboard] (its
// keys in KnownSettings) is refused with its line number by every command that reads the file.
// Values are taken verbatim after the "=" (blanks around them dropped): a comma or ";" is
// part of the value. A database password never goes here: libpq finds it in ~/.pgpass (or
// $PGPASSFILE), or the server trusts the station by peer or certificate.
namespace Records {

struct ServerSettings
{
    QString host; // empty: no server configured
    int port = 5432;
    QString database = QStringLiteral("holvar");
    QString user;
    QStringList options; // further libpq options, each "name=value", checked
    QString rootCertificate;
    QString certificate;
    QString key;
    bool plaintext = false;  // allowed explicitly; never the default
    bool unverified = false; // TLS without verifying the server, allowed explicitly
    // How long a connection attempt may take before the server counts as down.
    int connectTimeoutSeconds = 10;
    // How long a statement, a wait for a server-side lock or for the network may take.
    int timeoutSeconds = 30;
    // How often a window's uploader tries again while the server is down.
    int retrySeconds = 60;

    bool isConfigured() const { return !host.isEmpty(); }
    // Whether the connection crosses a network: libpq takes a host starting with "/" (or
    // "@") for the folder of a Unix socket on this computer, where TLS has no part.
    bool overNetwork() const;
    // "user@host:port/database" for messages; never with a password.
    QString describe() const;
    // libpq's sslmode for these settings: verify-full, require or disable.
    QString sslMode() const;
    // Every libpq option to connect with, "name=value" each.
    QStringList connectOptions() const;
    // What every sync says about a connection that is not verified or not encrypted.
    QStringList warnings() const;
};

// The keys each section of records.conf may hold, spelled as they must be.
const QList<std::pair<QString, QStringList>> &knownSettings();

struct RecordSettings
{
    QString station;
    QString operatorName;
    QString path;
    ServerSettings server;
    // Why the station's own settings (Station, Operator, Path, the file itself: a line that
    // is no setting, an unknown key or section) cannot be used; empty when they can. Runs
    // then store no record and say why.
    QString localProblem;
    // Why the server settings cannot be used, e.g. a password in them or a server that
    // would not be verified; empty when they can. Only what reads the server (sync, and
    // report and serve when a server is set) stops on it: the station's records stay readable.
    QString problem;
    // Why records.conf itself cannot be used (a line that is no "Key=value", a key or section
    // unknown here): every command that reads the settings refuses it, whatever it reads.
    QString fileProblem;

    // Reads records.conf and fills in the defaults.
    static RecordSettings load();
    // Where records.conf lies.
    static QString filePath();
};

} // namespace Records
