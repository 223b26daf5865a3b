#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// Points COM numbers at devices of the test's choice. The tools read the port map
// from the per-user settings store; this fixture moves that store into a temporary
// folder (XDG_CONFIG_HOME) and writes ports.conf there, so a test never sees the
// machine's real serial ports. Every COM number without a device is written empty,
// which the tools read as "no such port".
class PortMapFixture
{
public:
    PortMapFixture();
    ~PortMapFixture();

    // A path in the temporary folder where a simulator may create its device link.
    QString devicePath(const QString &name) const;

    // Maps COMn to the given device path (empty: no such port) and rewrites ports.conf.
    void map(int com, const QString &device);
    void clear();

    QString configHome() const { return m_dir.path(); }

private:
    void write() const;

    QTemporaryDir m_dir;
    QMap<int, QString> m_ports;
    QByteArray m_previousConfigHome;
    bool m_hadConfigHome = false;
};
