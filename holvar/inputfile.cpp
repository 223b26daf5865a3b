#include "holvar/inputfile.h"

#include "holvar/holvartexts.h"
#include "holvar/textoutput.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace Holvar {

namespace InputFiles {

namespace {
void refuse(const QString &path, const QString &reason)
{
    TextOutput::problem(QString(HolvarText::CannotRead).arg(shownName(path), reason));
}

QString tooLarge()
{
    return QString(HolvarText::InputTooLarge).arg(LargestBytes);
}

// Looks before opening: opening a FIFO blocks until a writer comes.
bool looksReadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        refuse(path, QString(HolvarText::NoSuchFile));
        return false;
    }
    if (info.isDir()) {
        refuse(path, QString(HolvarText::IsFolder));
        return false;
    }
    if (!info.isFile()) {
        refuse(path, QString(HolvarText::NotRegular));
        return false;
    }
    if (info.size() > LargestBytes) {
        refuse(path, tooLarge());
        return false;
    }
    return true;
}

std::optional<QByteArray> readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        refuse(QStringLiteral("-"), in.errorString());
        return std::nullopt;
    }
    QByteArray bytes;
    // In pieces: a pipe gives what it has, and a read of the whole cap at once would
    // reserve it all for every few bytes of script.
    constexpr qint64 Piece = 64 * 1024;
    while (true) {
        const QByteArray piece = in.read(Piece);
        if (piece.isEmpty())
            break;
        bytes += piece;
        if (bytes.size() > LargestBytes) {
            refuse(QStringLiteral("-"), tooLarge());
            return std::nullopt;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        refuse(QStringLiteral("-"), in.errorString());
        return std::nullopt;
    }
    return bytes;
}
} // namespace

bool isStandard(const QString &path)
{
    return path == u"-";
}

QString shownName(const QString &path)
{
    return isStandard(path) ? QString(HolvarText::StandardInput) : path;
}

std::optional<QByteArray> read(const QString &path)
{
    if (isStandard(path))
        return readStandardInput();
    if (!looksReadable(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(path, file.errorString());
        return std::nullopt;
    }
    // The path may have been swapped for a device or a pipe since it was looked at.
    if (file.isSequential()) {
        refuse(path, QString(HolvarText::NotRegular));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(LargestBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        refuse(path, file.errorString());
        return std::nullopt;
    }
    if (bytes.size() > LargestBytes) {
        refuse(path, tooLarge());
        return std::nullopt;
    }
    return bytes;
}

} // namespace InputFiles

} // namespace Holvar
