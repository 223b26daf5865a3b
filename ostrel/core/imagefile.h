#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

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
    // Reads the file at path once, from its start.
    static ImageFile read(const QString &path);
    static ImageFile parse(QByteArrayView text);

    bool isUsable() const { return m_problem.isEmpty(); }
    const QList<qint32> &items() const { return m_items; }
    // Why the file cannot be used, for the log; empty when it can.
    const QString &problem() const { return m_problem; }

private:
    QList<qint32> m_items;
    QString m_problem;
};
