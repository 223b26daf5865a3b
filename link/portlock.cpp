/*
 * Looks for a serial device's lock file in a fixed list of lock folders, ending with the temporary
 * folder. It describes the first lock found whose recorded process id is positive.
 */
#include "link/portlock.h"

#include <QDir>
#include <QLockFile>

namespace Link {

QString portLockHolder(const QString &device)
{
    if (device.isEmpty())
        return {};
    // /dev/ttyUSB0 gives LCK..ttyUSB0; slashes left in deeper paths become underscores so the name
    // stays a single file.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(u'/', u'_');
    const QStringList folders{QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
                              QDir::tempPath()};
    for (const QString &folder : folders) {
        const QLockFile lock(QDir(folder).filePath(QStringLiteral("LCK..") + name));
        qint64 pid = 0;
        QString host;
        QString application;
        if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
            continue;
        return application.isEmpty() ? QStringLiteral("process %1").arg(pid)
                                     : QStringLiteral("process %1, %2").arg(pid).arg(application);
    }
    return {};
}

} // namespace Link
