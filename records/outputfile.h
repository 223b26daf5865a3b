#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace Records {

// Where a command writes a file it was given the name of. A regular file, or a name that
// does not exist yet, appears whole or not at all: it is written beside the old one and
// renamed over it at commit(). A pipe or a device (/dev/null, /dev/stdout, a shell's
// process substitution) is written into as it stands, since a rename would replace the
// node itself with a regular file, and what went into it cannot be taken back.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);

    // Opens for writing, unbuffered, so that a failing write (a full disk) says why at once.
    bool open();
    // Opens a regular file with these permissions (an export holds operators and serials:
    // its owner's alone by default); a pipe or a device keeps its own.
    bool open(QFileDevice::Permissions permissions);
    // "600", "0640": the permissions an octal mode gives; false for any other text.
    static bool permissionsFromMode(const QString &mode, QFileDevice::Permissions *permissions);
    // The device to write to, through writeWhole or WholeWrites.
    QFileDevice &device();
    bool commit();
    // Drops a file not yet committed; the old one stays.
    void cancel();
    QString errorString() const;

private:
    bool m_intoNode;
    QSaveFile m_whole;
    QFile m_node;
};

} // namespace Records
