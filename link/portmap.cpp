/*
 * Maps COM numbers to device paths. deviceFor checks the run entries first, under a mutex because
 * any thread may ask. On Windows it then uses the native name; elsewhere it passes ports.conf and
 * the present devices to resolve. resolve prefers a configured entry and otherwise indexes the
 * present devices sorted by numbered.
 */
#include "link/portmap.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>

namespace Link {

namespace {
QMutex s_runEntriesLock;
PortMap::Configured s_runEntries;

// Sort key: family (ttyS, ttyUSB, ttyACM, others), then the number at the end of the name.
struct DeviceKey
{
    int family;
    QString stem;
    qlonglong number;
    QString path;

    // Comparing the full path last gives two devices with the same name in different folders a
    // fixed order.
    bool operator<(const DeviceKey &other) const
    {
        if (family != other.family)
            return family < other.family;
        if (stem != other.stem)
            return stem < other.stem;
        if (number != other.number)
            return number < other.number;
        return path < other.path;
    }
};

DeviceKey keyFor(const QString &path)
{
    // The lazy stem and trailing digit run split ttyUSB10 into ttyUSB and 10. A name without
    // trailing digits gets number -1, so it sorts before its numbered siblings.
    static const QRegularExpression pattern(QStringLiteral("^(.*?)(\\d*)$"));
    const QString name = path.section(QLatin1Char('/'), -1);
    const auto match = pattern.match(name);
    const QString stem = match.captured(1);
    const QString digits = match.captured(2);
    int family = 3;
    if (stem == QLatin1String("ttyS"))
        family = 0;
    else if (stem == QLatin1String("ttyUSB"))
        family = 1;
    else if (stem == QLatin1String("ttyACM"))
        family = 2;
    return {family, stem, digits.isEmpty() ? -1 : digits.toLongLong(), path};
}
} // namespace

QStringList PortMap::numbered(QStringList present)
{
    std::vector<DeviceKey> keys;
    keys.reserve(present.size());
    for (const QString &path : present)
        keys.push_back(keyFor(path));
    std::sort(keys.begin(), keys.end());
    QStringList ordered;
    for (const DeviceKey &key : keys)
        ordered.append(key.path);
    // Removing duplicates keeps one entry for a path listed twice, so later numbers do not shift.
    ordered.removeDuplicates();
    return ordered;
}

QString PortMap::resolve(int com, const Configured &configured, const QStringList &present)
{
    if (com < 1 || com > HighestPort)
        return {};
    const auto entry = configured.constFind(com);
    // A configured entry wins even when empty, giving an empty string for "no port" without
    // looking at the present devices.
    if (entry != configured.cend())
        return entry->trimmed();
    const QStringList ordered = numbered(present);
    // With two present devices, COM2 is the second in order and COM3 gets nothing.
    return com <= ordered.size() ? ordered.at(com - 1) : QString();
}

QString PortMap::configFile()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Holvar"), QStringLiteral("ports"))
        .fileName();
}

PortMap::Configured PortMap::readConfigured()
{
    Configured configured;
    // Outside Windows the native format is INI, kept in Holvar/ports.conf.
    QSettings settings(QSettings::UserScope, QStringLiteral("Holvar"), QStringLiteral("ports"));
    settings.beginGroup(QStringLiteral("Ports"));
    for (int com = 1; com <= HighestPort; ++com) {
        const QString key = QStringLiteral("COM%1").arg(com);
        if (settings.contains(key))
            configured.insert(com, settings.value(key).toString());
    }
    return configured;
}

QStringList PortMap::presentDevices()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths.append(info.systemLocation());
    return paths;
}

void PortMap::setRunEntries(const Configured &entries)
{
    const QMutexLocker lock(&s_runEntriesLock);
    s_runEntries = entries;
}

QString PortMap::deviceFor(int com)
{
    {
        const QMutexLocker lock(&s_runEntriesLock);
        const auto entry = s_runEntries.constFind(com);
        if (entry != s_runEntries.cend())
            return entry->trimmed();
    }
#ifdef Q_OS_WIN
    return (com >= 1 && com <= HighestPort) ? QStringLiteral("COM%1").arg(com) : QString();
#else
    const Configured configured = readConfigured();
    // Only look at the machine's ports when the file leaves this number open.
    if (configured.contains(com))
        return resolve(com, configured, {});
    return resolve(com, configured, presentDevices());
#endif
}

} // namespace Link
