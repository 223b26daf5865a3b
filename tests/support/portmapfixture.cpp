/*
 * Moves the per-user settings store into a temporary folder for the fixture's lifetime and keeps a
 * ports.conf there in step with a map from COM number to device. The constructor saves and
 * replaces XDG_CONFIG_HOME and writes an all-empty map, and the destructor restores or unsets the
 * variable. map() and clear() rewrite the whole file each time.
 */
#include "tests/support/portmapfixture.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

PortMapFixture::PortMapFixture()
{
    m_hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    // QSettings caches the user scope path; point it at the new home explicitly.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    write();
}

PortMapFixture::~PortMapFixture()
{
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString PortMapFixture::devicePath(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void PortMapFixture::map(int com, const QString &device)
{
    // Mapping the same COM number again replaces its earlier device.
    m_ports[com] = device;
    write();
}

void PortMapFixture::clear()
{
    m_ports.clear();
    write();
}

void PortMapFixture::write() const
{
    QSettings ports(QDir(m_dir.path()).filePath("Holvar/ports.conf"), QSettings::IniFormat);
    ports.clear();
    ports.beginGroup("Ports");
    // Only COM1 to COM16 are written, and each number missing from the map gets an empty value. A
    // device mapped to any other number never reaches the file.
    for (int com = 1; com <= 16; ++com)
        ports.setValue(QString("COM%1").arg(com), m_ports.value(com));
    ports.endGroup();
    ports.sync();
}
