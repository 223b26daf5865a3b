/*
 * Chooses, per path, between a QSaveFile that writes beside the target and renames over it, and a
 * plain QFile that writes into an existing pipe or device in place. The choice is made once in the
 * constructor, and every later call goes to the chosen member alone. Callers open(), write through
 * device(), then end with commit() or cancel().
 */
#include "records/outputfile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Records {

namespace {
bool isNodeToWriteInto(const QString &path)
{
    // Followed through links: a link to /dev/null is written into like /dev/null.
    const QFileInfo target(path);
    // True only for a path that exists and is neither a regular file nor a folder, such as a FIFO
    // or a character device; a missing path gives false, so a new name goes through the save file.
    return target.exists() && !target.isFile() && !target.isDir();
}
} // namespace

OutputFile::OutputFile(const QString &path)
    : m_intoNode(isNodeToWriteInto(path)), m_whole(path), m_node(path)
{}

bool OutputFile::open()
{
    return device().open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool OutputFile::open(QFileDevice::Permissions permissions)
{
    if (!open())
        return false;
    if (m_intoNode || m_whole.setPermissions(permissions))
        return true;
    // The temporary copy is dropped, so nothing with the wrong permissions is renamed into place.
    m_whole.cancelWriting();
    return false;
}

bool OutputFile::permissionsFromMode(const QString &mode, QFileDevice::Permissions *permissions)
{
    static const QRegularExpression octal(QStringLiteral("^0?[0-7]{3}$"));
    if (!octal.match(mode).hasMatch())
        return false;
    const uint bits = mode.toUInt(nullptr, 8);
    // Qt's owner and user flags are both the file's owner on the systems that have modes.
    const std::pair<uint, QFileDevice::Permissions> map[] = {
        {0400, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {0200, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {0100, QFileDevice::ExeOwner | QFileDevice::ExeUser},
        {0040, QFileDevice::ReadGroup},
        {0020, QFileDevice::WriteGroup},
        {0010, QFileDevice::ExeGroup},
        {0004, QFileDevice::ReadOther},
        {0002, QFileDevice::WriteOther},
        {0001, QFileDevice::ExeOther},
    };
    *permissions = {};
    // Each octal bit adds its flags: "640" reads as 0640, which gives owner read and write plus
    // group read.
    for (const auto &[bit, flags] : map) {
        if (bits & bit)
            *permissions |= flags;
    }
    return true;
}

QFileDevice &OutputFile::device()
{
    if (m_intoNode)
        return m_node;
    return m_whole;
}

bool OutputFile::commit()
{
    if (!m_intoNode)
        return m_whole.commit();
    m_node.close();
    // There is nothing to rename, so success means only that the device reported no error up to
    // the close.
    return m_node.error() == QFileDevice::NoError;
}

void OutputFile::cancel()
{
    if (m_intoNode)
        m_node.close();
    else
        m_whole.cancelWriting();
}

QString OutputFile::errorString() const
{
    return m_intoNode ? m_node.errorString() : m_whole.errorString();
}

} // namespace Records
