#include "holvar/portnames.h"

#include "holvar/holvartexts.h"
#include "holvar/portchoice.h"
#include "link/portmap.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Holvar {

namespace {
bool isComName(const QString &name)
{
    // Exactly COMn: " COM3" or "COM3 " is a typing slip, not a device path.
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9]|1[0-6])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static_assert(Link::PortMap::HighestPort == 16);
    return pattern.match(name).hasMatch();
}

// A device that is there now: not a folder or an ordinary file, and not a name that only
// looks like a COM port ("COM", "COM-1") taken as a path in the current folder.
bool isExistingDevice(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QFileInfo info(name);
    return info.exists() && !info.isDir() && !info.isFile();
}
} // namespace

std::optional<ExitStatus> narrowToNamedPorts(const CommandLine &line, const QStringList &names)
{
    for (const QString &name : names) {
        if (!isComName(name) && !isExistingDevice(name))
            return line.usageError(QString(HolvarText::NotADevice).arg(name));
    }
    QString badName;
    if (!PortChoice::choose(names, badName))
        return line.usageError(QString(HolvarText::BadPortName).arg(badName));
    return std::nullopt;
}

std::optional<ExitStatus> narrowToOnePort(const CommandLine &line)
{
    const QStringList names = line.ports();
    if (names.size() > 1)
        return line.usageError(QString(HolvarText::PortOnce).arg(names.size()));
    return narrowToNamedPorts(line, names);
}

} // namespace Holvar
