#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace Link {

// The tools speak of COM1 to COM16; the port map says which device each one is.
//
// On Windows a number is the native COMn. Elsewhere the per-user file ports.conf in the
// settings store's Holvar folder wins (INI, section [Ports], keys COM1..COM16, values
// device paths; an empty value means there is no such port). A number without an entry
// takes the serial devices present on the machine, numbered from COM1 without gaps:
// ttyS first, then ttyUSB, then ttyACM, each in numeric order, then any others by name.
// A single USB adapter on a machine without built-in ports is therefore COM1.
class PortMap
{
public:
    static constexpr int HighestPort = 16;

    // COM number -> configured device; an entry holding an empty string means "no port".
    using Configured = QMap<int, QString>;

    // The device for COMn, or an empty string when there is none. Pure: given the
    // configured entries and the present devices' paths, in any order.
    static QString resolve(int com, const Configured &configured, const QStringList &present);

    // The present devices in COM order.
    static QStringList numbered(QStringList present);

    // The device for COMn on this machine now (reads ports.conf and the present ports).
    static QString deviceFor(int com);

    // Where ports.conf lives for this user.
    static QString configFile();

    // Entries that a front end sets for its whole run and that win over ports.conf, e.g.
    // the command line narrowing the map to the ports the operator named. Set them
    // before any port opens; they are read from every thread afterwards.
    static void setRunEntries(const Configured &entries);

    static Configured readConfigured();
    static QStringList presentDevices();
};

} // namespace Link
