#pragma once

#include <QIODevice>

class QFileDevice;

namespace Records {

// Writes every byte to the file, or returns false with the file's errorString() saying
// why. A write that the disk cuts short (it filled up halfway) reports no error by itself,
// and a QSaveFile would then commit the short file as if it were whole: the rest is
// written again, and that write fails with the system's reason ("No space left on
// device"). Open the file Unbuffered, so that the reason comes with the write rather
// than at the commit, which forgets it.
bool writeWhole(QFileDevice &file, const QByteArray &bytes);

// A QTextStream's way into a file through writeWhole: the stream fails at the first byte
// the file does not take, and the file's errorString() says why.
class WholeWrites : public QIODevice
{
public:
    explicit WholeWrites(QFileDevice &file);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QFileDevice &m_file;
};

} // namespace Records
