// The port map fed an arbitrary ports.conf and arbitrary device names: reading and resolving
// never crash, and a number resolves to a configured entry or one of the present devices.
#include "link/portmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace Link;

namespace {
QTemporaryDir *configHome()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir;
        qputenv("XDG_CONFIG_HOME", d->path().toLocal8Bit());
        return d;
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    configHome();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first half is the file, the second a list of present device names.
    const QByteArray fileText = bytes.left(bytes.size() / 2);
    const QStringList present =
        QString::fromLatin1(bytes.mid(bytes.size() / 2)).split(QLatin1Char('\n'));

    const QString path = PortMap::configFile();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(fileText);
    file.close();

    const PortMap::Configured configured = PortMap::readConfigured();
    const QStringList ordered = PortMap::numbered(present);
    for (int com = 0; com <= PortMap::HighestPort + 1; ++com) {
        const QString device = PortMap::resolve(com, configured, present);
        if (device.isEmpty())
            continue;
        if (com < 1 || com > PortMap::HighestPort)
            std::abort();
        if (!configured.contains(com) && !ordered.contains(device))
            std::abort();
    }
    return 0;
}
