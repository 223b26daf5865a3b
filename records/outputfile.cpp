#include "records/outputfile.h"

#include <QFileInfo>

namespace Records {

namespace {
bool isNodeToWriteInto(const QString &path)
{
    // Followed through links: a link to /dev/null is written into like /dev/null.
    const QFileInfo target(path);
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
