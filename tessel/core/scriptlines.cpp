#include "scriptlines.h"

QString withoutControlCharacters(QStringView line)
{
    QString clean;
    clean.reserve(line.size());
    for (const QChar c : line) {
        if (c.unicode() >= 32)
            clean.append(c);
    }
    return clean;
}
