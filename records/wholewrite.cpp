/*
 * Carries out writeWhole, which keeps writing the rest until every byte is taken, and WholeWrites,
 * which passes each stream write through it and fails with the file's reason.
 */
#include "records/wholewrite.h"

#include <QFileDevice>

namespace Records {

bool writeWhole(QFileDevice &file, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        // A write that takes no bytes also fails, so a file that stops taking bytes ends the loop
        // instead of repeating it.
        if (now <= 0)
            return false;
        written += now;
    }
    return true;
}

WholeWrites::WholeWrites(QFileDevice &file) : m_file(file)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 WholeWrites::readData(char *, qint64)
{
    return -1;
}

qint64 WholeWrites::writeData(const char *data, qint64 size)
{
    if (!writeWhole(m_file, QByteArray::fromRawData(data, size))) {
        setErrorString(m_file.errorString());
        return -1;
    }
    return size;
}

} // namespace Records
