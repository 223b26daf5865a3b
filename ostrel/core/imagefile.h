#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace Ostrel {

// A firmware image as the boot loader takes it: integer items in decimal, one module word
// each, one per line or several on a line separated by commas. No header, no count, no
// checksum; the tool streams the items and compares them, it never interprets them.
//
// Blanks, tabs and line ends before an item are skipped; an item is an optional minus sign
// and decimal digits, ended by a comma (which is taken), a line end or the end of the file.
// Anything else (a fraction, a letter, an empty item between two commas, a value that does
// not fit a signed 32-bit integer) makes the whole file unusable, with the line it is on:
// a module must never be blanked for an image that cannot then be loaded.
class ImageFile
{
public:
    // What the image is for. A streamed image (blanking, control) goes out as the low 24
    // bits of each item. The update image is also read back and compared item by item, so
    // it must hold at least one item and only module words (0 to 16777215): an empty one
    // would leave the module blank and still verify, an item outside would never verify.
    enum class Use { Streamed, Verified };

    // No module image comes near this size: 8 MB of the shortest items would keep the
    // line busy for hours. A larger file is refused before a byte of it is read.
    static constexpr qint64 LargestFileBytes = 8 * 1024 * 1024;

    // Reads the file at path once, from its start. Only a regular file is read: a folder,
    // a device (/dev/zero never ends) or a FIFO (blocks until someone writes) is refused.
    static ImageFile read(const QString &path, Use use = Use::Streamed);
    static ImageFile parse(QByteArrayView text, Use use = Use::Streamed);

    // An image refused for a reason of the caller's.
    static ImageFile refused(const QString &problem);

    bool isUsable() const { return m_problem.isEmpty(); }
    const QList<qint32> &items() const { return m_items; }
    // Why the file cannot be used, for the log; empty when it can.
    const QString &problem() const { return m_problem; }

private:
    QList<qint32> m_items;
    QString m_problem;
};

} // namespace Ostrel
