#pragma once

#include <QList>
#include <QString>

// A small reader of the station's INI-style settings files. Unlike Qt's settings reader
// it takes a value verbatim: a comma does not make a list and a ";" does not start a
// comment inside a value. Only whole lines starting with ";" or "#" are comments.
//   [Section]
//   Key = value, with; anything   -> "value, with; anything"
//   Key = "quoted"                -> "quoted" (one pair of enclosing quotes is dropped)
namespace Records {

struct ConfEntry
{
    QString section; // as written between the brackets; empty before the first section
    QString key;
    QString value;
    int line = 0;
};

struct ConfSection
{
    QList<ConfEntry> entries; // in the file's order
    // Why the file cannot be used (unreadable, not UTF-8, a line that is no "Key=value",
    // a key given twice); empty when it can. A missing file is no problem.
    QString problem;
};

// Every entry of the file, in its order, whatever its section.
ConfSection readConfFile(const QString &path);
// The entries of one section of the file; the rest of the file is only checked.
ConfSection readConfSection(const QString &path, const QString &section);

} // namespace Records
