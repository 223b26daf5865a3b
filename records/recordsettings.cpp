#include "records/recordsettings.h"

#include "records/conffile.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace Records {

QString ServerSettings::describe() const
{
    QString text = host;
    if (!user.isEmpty())
        text = user + u'@' + text;
    return QStringLiteral("%1:%2/%3").arg(text).arg(port).arg(database);
}

bool ServerSettings::overNetwork() const
{
    return !host.startsWith(u'/') && !host.startsWith(u'@');
}

QString ServerSettings::sslMode() const
{
    if (plaintext)
        return QStringLiteral("disable");
    // Unverified only when the settings say so; over a Unix socket libpq uses no TLS at all.
    return unverified ? QStringLiteral("require") : QStringLiteral("verify-full");
}

QStringList ServerSettings::connectOptions() const
{
    QStringList list{
        QStringLiteral("connect_timeout=%1").arg(std::min(connectTimeoutSeconds, timeoutSeconds)),
        QStringLiteral("sslmode=") + sslMode()};
    if (!rootCertificate.isEmpty())
        list.append(QStringLiteral("sslrootcert=") + rootCertificate);
    if (!certificate.isEmpty())
        list.append(QStringLiteral("sslcert=") + certificate);
    if (!key.isEmpty())
        list.append(QStringLiteral("sslkey=") + key);
    // A password goes only into SCRAM bound to this TLS channel: a server in the middle, or
    // one that asks for the password in clear, gets nothing. A station that shows its own
    // certificate sends no password, and its server may not use SCRAM at all.
    if (overNetwork() && !plaintext && certificate.isEmpty())
        list.append(QStringLiteral("channel_binding=require"));
    // A network gone silent ends a sync too: the kernel gives up on a peer that acknowledges
    // nothing (keepalives, unacknowledged data); the uploader's own deadline covers a peer
    // that acknowledges but never answers.
    if (overNetwork()) {
        const int idle = std::max(1, std::min(timeoutSeconds, 30) / 3);
        list += {QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=%1").arg(idle),
                 QStringLiteral("keepalives_interval=%1").arg(idle),
                 QStringLiteral("keepalives_count=3"),
                 QStringLiteral("tcp_user_timeout=%1").arg(qint64(timeoutSeconds) * 1000)};
    }
    return list + options;
}

QStringList ServerSettings::warnings() const
{
    if (plaintext)
        return {QStringLiteral("warning: records go to %1 unencrypted (ServerPlaintext=yes in "
                               "records.conf)")
                    .arg(describe())};
    if (unverified && overNetwork())
        return {QStringLiteral("warning: the records server %1 is not verified: any server "
                               "on the way may answer in its name (ServerUnverified=yes in "
                               "records.conf)")
                    .arg(describe())};
    return {};
}

namespace {
QString loginName()
{
    for (const char *name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
#ifdef Q_OS_UNIX
    // A service or a cron job sets none of them: the account's own name still says who.
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
#endif
    return QStringLiteral("unknown");
}

QString defaultPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("Holvar/records.sqlite"));
}

// "~/..." is the user's home; anything else must be absolute. Empty: not usable (why).
QString absoluteFile(const QString &key, const QString &value, QString *why)
{
    QString path = value;
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path)) {
        *why = QStringLiteral("%1 \"%2\" in records.conf is a relative path; give the whole "
                              "path (or one starting with ~/)")
                   .arg(key, value);
        return {};
    }
    return QDir::cleanPath(path);
}

// The libpq options ServerOptions may set. TLS and the password have keys of their own
// (or none); an option libpq does not know would stop every connection.
const QStringList AllowedOptions{
    QStringLiteral("application_name"),     QStringLiteral("keepalives"),
    QStringLiteral("keepalives_idle"),      QStringLiteral("keepalives_interval"),
    QStringLiteral("keepalives_count"),     QStringLiteral("tcp_user_timeout"),
    QStringLiteral("target_session_attrs"), QStringLiteral("options"),
    QStringLiteral("gssencmode"),           QStringLiteral("krbsrvname"),
};
const QStringList TlsOptions{QStringLiteral("sslmode"),        QStringLiteral("requiressl"),
                             QStringLiteral("sslrootcert"),    QStringLiteral("sslcert"),
                             QStringLiteral("sslkey"),         QStringLiteral("sslcrl"),
                             QStringLiteral("sslcompression"), QStringLiteral("sslpassword")};

// Every option in ServerOptions is either applied or refused here, with the reason.
bool readOptions(const QString &text, QStringList *options, QString *why)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    static const QRegularExpression plainValue(QStringLiteral("^[A-Za-z0-9_.,:/@+-]+$"));
    for (const QString &option : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(u'=');
        const QString name = option.left(equals).trimmed().toLower();
        const QString value = equals < 0 ? QString() : option.mid(equals + 1);
        if (TlsOptions.contains(name)) {
            *why = QStringLiteral("ServerOptions may not set %1: TLS has its own keys "
                                  "(ServerRootCertificate, ServerCertificate, ServerKey, "
                                  "ServerPlaintext)")
                       .arg(name);
            return false;
        }
        if (!AllowedOptions.contains(name)) {
            *why = QStringLiteral("ServerOptions: \"%1\" is not an option the records server "
                                  "connection takes (%2)")
                       .arg(name, AllowedOptions.join(QStringLiteral(", ")));
            return false;
        }
        if (equals < 0 || !plainValue.match(value).hasMatch()) {
            *why = QStringLiteral("ServerOptions: %1 needs a plain value (letters, digits and "
                                  "_.,:/@+-), not \"%2\"")
                       .arg(name, value);
            return false;
        }
        options->append(name + u'=' + value);
    }
    return true;
}

bool readSeconds(const QString &text, int *seconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        return false;
    *seconds = value;
    return true;
}

const QStringList RecordsKeys{
    QStringLiteral("Station"),
    QStringLiteral("Operator"),
    QStringLiteral("Path"),
    QStringLiteral("ServerHost"),
    QStringLiteral("ServerPort"),
    QStringLiteral("ServerDatabase"),
    QStringLiteral("ServerUser"),
    QStringLiteral("ServerOptions"),
    QStringLiteral("ServerRootCertificate"),
    QStringLiteral("ServerCertificate"),
    QStringLiteral("ServerKey"),
    QStringLiteral("ServerPlaintext"),
    QStringLiteral("ServerUnverified"),
    QStringLiteral("ServerTimeoutSeconds"),
    QStringLiteral("ServerRetrySeconds"),
};

// Whether a yes/no value says yes; *ok false for anything else than yes, no, true, false.
bool readYes(const QString &text, bool *ok)
{
    const QString value = text.toLower();
    *ok = value.isEmpty() || value == QLatin1String("yes") || value == QLatin1String("true") ||
          value == QLatin1String("no") || value == QLatin1String("false");
    return value == QLatin1String("yes") || value == QLatin1String("true");
}

// The first line of records.conf that is no known setting of a known section, or empty.
QString unknownSetting(const QList<ConfEntry> &entries)
{
    for (const ConfEntry &entry : entries) {
        const auto section =
            std::find_if(knownSettings().cbegin(), knownSettings().cend(),
                         [&entry](const auto &known) { return known.first == entry.section; });
        if (section == knownSettings().cend())
            return QStringLiteral("records.conf line %1: %2 is outside the sections the tools "
                                  "read ([Records], [Dashboard]); a setting of the records "
                                  "goes under [Records]")
                .arg(entry.line)
                .arg(entry.key);
        if (!section->second.contains(entry.key) && !(entry.section == QLatin1String("Records") &&
                                                      entry.key == QLatin1String("ServerPassword")))
            return QStringLiteral("records.conf line %1: %2 is not a setting of [%3] (%4)")
                .arg(entry.line)
                .arg(entry.key, entry.section, section->second.join(QStringLiteral(", ")));
    }
    return {};
}
} // namespace

const QList<std::pair<QString, QStringList>> &knownSettings()
{
    static const QList<std::pair<QString, QStringList>> known{
        {QStringLiteral("Records"), RecordsKeys},
        // Read by holvar serve (holvar/dashboardsettings.cpp).
        {QStringLiteral("Dashboard"),
         {QStringLiteral("Token"), QStringLiteral("Hosts"), QStringLiteral("Certificate"),
          QStringLiteral("Key"), QStringLiteral("Plaintext"), QStringLiteral("TimeoutSeconds")}},
    };
    return known;
}

QString RecordSettings::filePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Holvar/records.conf"));
}

RecordSettings RecordSettings::load()
{
    RecordSettings settings;
    const ConfSection file = readConfFile(filePath());
    QHash<QString, QString> values;
    for (const ConfEntry &entry : file.entries) {
        if (entry.section == QLatin1String("Records"))
            values.insert(entry.key, entry.value);
    }
    const auto value = [&](const char *key) { return values.value(QLatin1String(key)); };
    // A misspelt key would otherwise be a setting silently not made (records under the host
    // name in the default file): the whole file is refused, by every command.
    settings.fileProblem = file.problem.isEmpty() ? unknownSetting(file.entries) : file.problem;
    if (!settings.fileProblem.isEmpty()) {
        settings.localProblem = settings.fileProblem;
        settings.problem = settings.fileProblem;
    }

    settings.station = value("Station");
    if (settings.station.isEmpty())
        settings.station = QSysInfo::machineHostName();
    settings.operatorName = value("Operator");
    if (settings.operatorName.isEmpty())
        settings.operatorName = loginName();
    settings.path = defaultPath();
    if (!value("Path").isEmpty()) {
        QString why;
        settings.path = absoluteFile(QStringLiteral("Path"), value("Path"), &why);
        if (settings.path.isEmpty() && settings.localProblem.isEmpty())
            settings.localProblem = why;
    }

    ServerSettings &server = settings.server;
    auto serverProblem = [&](const QString &why) {
        if (settings.problem.isEmpty())
            settings.problem = why;
    };
    server.host = value("ServerHost");
    const QString port = value("ServerPort");
    if (!port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        if (!ok || server.port <= 0 || server.port > 65535)
            serverProblem(QStringLiteral("ServerPort \"%1\" is not a port number").arg(port));
    }
    if (!value("ServerDatabase").isEmpty())
        server.database = value("ServerDatabase");
    server.user = value("ServerUser");
    const QString retry = value("ServerRetrySeconds");
    if (!retry.isEmpty() && !readSeconds(retry, &server.retrySeconds))
        serverProblem(
            QStringLiteral("ServerRetrySeconds \"%1\" is not a number of seconds").arg(retry));
    const QString timeout = value("ServerTimeoutSeconds");
    if (!timeout.isEmpty() && !readSeconds(timeout, &server.timeoutSeconds))
        serverProblem(
            QStringLiteral("ServerTimeoutSeconds \"%1\" is not a number of seconds").arg(timeout));
    for (const auto &[key, target] : {std::pair{"ServerPlaintext", &server.plaintext},
                                      std::pair{"ServerUnverified", &server.unverified}}) {
        bool ok = true;
        *target = readYes(value(key), &ok);
        if (!ok)
            serverProblem(QStringLiteral("%1 must be yes or no, not \"%2\"")
                              .arg(QLatin1String(key), value(key)));
    }
    const std::pair<const char *, QString *> files[] = {
        {"ServerRootCertificate", &server.rootCertificate},
        {"ServerCertificate", &server.certificate},
        {"ServerKey", &server.key}};
    for (const auto &[key, target] : files) {
        const QString text = value(key);
        if (text.isEmpty())
            continue;
        QString why;
        *target = absoluteFile(QLatin1String(key), text, &why);
        if (target->isEmpty())
            serverProblem(why);
        else if (target->contains(u' ') || target->contains(u';') || target->contains(u'\''))
            serverProblem(QStringLiteral("%1 \"%2\": the path may not hold a blank, ';' or "
                                         "quote")
                              .arg(QLatin1String(key), text));
    }
    if (server.plaintext && !server.rootCertificate.isEmpty())
        serverProblem(QStringLiteral("ServerPlaintext and ServerRootCertificate contradict "
                                     "each other; set one"));
    if (server.unverified && (server.plaintext || !server.rootCertificate.isEmpty()))
        serverProblem(QStringLiteral("ServerUnverified contradicts %1; set one")
                          .arg(server.plaintext ? QStringLiteral("ServerPlaintext")
                                                : QStringLiteral("ServerRootCertificate")));
    QString why;
    if (!readOptions(value("ServerOptions"), &server.options, &why)) {
        serverProblem(why);
        server.options.clear();
    }
    // Whoever answers on the way would otherwise get the connection, and with a password
    // in clear its password: a server is verified unless the settings say otherwise.
    if (server.isConfigured() && server.overNetwork() && !server.plaintext && !server.unverified &&
        server.rootCertificate.isEmpty())
        serverProblem(
            QStringLiteral("the records server %1 cannot be verified: set ServerRootCertificate "
                           "in records.conf to the file of the CA that signed its certificate "
                           "(e.g. ServerRootCertificate=/etc/holvar/line-ca.pem), or "
                           "ServerUnverified=yes to connect without verifying it")
                .arg(server.describe()));
    // A password in a settings file is readable by anyone who can read the file; libpq has
    // its own protected store for it. This outweighs any other problem.
    if (values.contains(QStringLiteral("ServerPassword")) ||
        value("ServerOptions").contains(QStringLiteral("password"), Qt::CaseInsensitive)) {
        settings.problem = QStringLiteral(
            "records.conf holds a database password; remove it and put it in ~/.pgpass");
        server.options.clear();
    }
    return settings;
}

} // namespace Records
