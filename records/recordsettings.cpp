#include "recordsettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

namespace Records {

QString ServerSettings::describe() const
{
    QString text = host;
    if (!user.isEmpty())
        text = user + u'@' + text;
    return QStringLiteral("%1:%2/%3").arg(text).arg(port).arg(database);
}

namespace {
QString loginName()
{
    for (const char *name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("unknown");
}

QString defaultPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("Holvar/records.sqlite"));
}
} // namespace

RecordSettings RecordSettings::load()
{
    QSettings store(QSettings::UserScope, QStringLiteral("Holvar"), QStringLiteral("records"));
    store.beginGroup(QStringLiteral("Records"));
    RecordSettings settings;
    settings.station = store.value(QStringLiteral("Station")).toString().trimmed();
    if (settings.station.isEmpty())
        settings.station = QSysInfo::machineHostName();
    settings.operatorName = store.value(QStringLiteral("Operator")).toString().trimmed();
    if (settings.operatorName.isEmpty())
        settings.operatorName = loginName();
    settings.path = store.value(QStringLiteral("Path")).toString().trimmed();
    if (settings.path.isEmpty())
        settings.path = defaultPath();

    ServerSettings &server = settings.server;
    server.host = store.value(QStringLiteral("ServerHost")).toString().trimmed();
    const QString port = store.value(QStringLiteral("ServerPort")).toString().trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        if (!ok || server.port <= 0 || server.port > 65535)
            settings.problem = QStringLiteral("ServerPort \"%1\" is not a port number").arg(port);
    }
    const QString database = store.value(QStringLiteral("ServerDatabase")).toString().trimmed();
    if (!database.isEmpty())
        server.database = database;
    server.user = store.value(QStringLiteral("ServerUser")).toString().trimmed();
    const QString retry = store.value(QStringLiteral("ServerRetrySeconds")).toString().trimmed();
    if (!retry.isEmpty()) {
        bool ok = false;
        server.retrySeconds = retry.toInt(&ok);
        if (!ok || server.retrySeconds <= 0)
            settings.problem =
                QStringLiteral("ServerRetrySeconds \"%1\" is not a number of seconds").arg(retry);
    }
    server.options = store.value(QStringLiteral("ServerOptions")).toString().trimmed();
    // A password in a settings file is readable by anyone who can read the file; libpq has
    // its own protected store for it.
    if (store.contains(QStringLiteral("ServerPassword")) ||
        server.options.contains(QStringLiteral("password"), Qt::CaseInsensitive)) {
        settings.problem = QStringLiteral(
            "records.conf holds a database password; remove it and put it in ~/.pgpass");
        server.options.clear();
    }
    return settings;
}

} // namespace Records
