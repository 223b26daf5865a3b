/*
 * Turns the operator's --port names into COM numbers and devices and installs them as the port
 * map's entries for the run. choose reads each COM's current device through port and resolves COM
 * names directly. Paths are resolved by matching a mapped device, and leftover paths get free COM
 * numbers. It then sorts and removes repeats, and writes the map with every COM not chosen left
 * empty.
 */
#include "holvar/portchoice.h"

#include "link/portmap.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Holvar {

QString ChosenPort::label() const
{
    return QStringLiteral("COM%1").arg(com);
}

ChosenPort PortChoice::port(int com)
{
    return {com, Link::PortMap::deviceFor(com)};
}

namespace {
// Returns -1 for a name not shaped "COM" plus one or two digits (case ignored). It returns 0 for
// that shape with a number out of range, such as COM0 or COM17. Otherwise it returns the number.
int comNumber(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^COM(\\d{1,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return -1; // not a COM name at all
    const int number = match.captured(1).toInt();
    return number >= 1 && number <= Link::PortMap::HighestPort ? number : 0;
}

bool sameDevice(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // A canonical path is empty for a path that does not exist, so a missing path matches only by
    // equal text.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
} // namespace

std::optional<QList<ChosenPort>> PortChoice::choose(const QStringList &names, QString &badName,
                                                    QList<int> *comOfName)
{
    QList<ChosenPort> mapped;
    for (int com = 1; com <= Link::PortMap::HighestPort; ++com)
        mapped.append(port(com));

    QList<ChosenPort> chosen;
    QList<int> byName(names.size(), 0);
    QList<qsizetype> unmappedPaths; // indexes into names
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        const int number = comNumber(name);
        if (number == 0 || name.isEmpty()) {
            badName = name;
            return std::nullopt;
        }
        if (number > 0) {
            chosen.append(mapped[number - 1]);
            byName[i] = number;
            continue;
        }
        const auto known = std::find_if(mapped.cbegin(), mapped.cend(), [&](const ChosenPort &p) {
            return sameDevice(p.device, name);
        });
        if (known != mapped.cend()) {
            chosen.append(*known);
            byName[i] = known->com;
        } else {
            unmappedPaths.append(i);
        }
    }
    // Free numbers are given only after every name was looked at, so a path never takes a COM
    // named later. For example, "/dev/ttyX" then "COM1", with the path unmapped, gives the path
    // COM2.
    for (const qsizetype i : unmappedPaths) {
        int free = 1;
        // chosen grows with each path placed, so each unmapped path gets a different number.
        while (std::any_of(chosen.cbegin(), chosen.cend(),
                           [free](const ChosenPort &p) { return p.com == free; }))
            ++free;
        if (free > Link::PortMap::HighestPort) {
            badName = names[i];
            return std::nullopt;
        }
        chosen.append({free, names[i]});
        byName[i] = free;
    }
    // It is filled before repeats are removed, so it holds one entry per name given.
    if (comOfName)
        *comOfName = byName;
    // An empty list returns here, before the port map is touched.
    if (chosen.isEmpty())
        return chosen;

    // Naming a port twice names it once.
    std::sort(chosen.begin(), chosen.end(),
              [](const ChosenPort &a, const ChosenPort &b) { return a.com < b.com; });
    chosen.erase(
        std::unique(chosen.begin(), chosen.end(),
                    [](const ChosenPort &a, const ChosenPort &b) { return a.com == b.com; }),
        chosen.end());

    // Every COM is first set to an empty device, so a COM not chosen leads nowhere for the rest of
    // the run.
    Link::PortMap::Configured entries;
    for (int com = 1; com <= Link::PortMap::HighestPort; ++com)
        entries.insert(com, QString());
    for (const ChosenPort &p : chosen)
        entries.insert(p.com, p.device);
    Link::PortMap::setRunEntries(entries);
    return chosen;
}

} // namespace Holvar
