#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Failed expectations show texts readably, with line ends and other control
// characters escaped so that a missing blank or carriage return is visible.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"';
    for (const QChar c : text) {
        if (c == u'\r')
            *out << "\\r";
        else if (c == u'\n')
            *out << "\\n";
        else if (c == u'\t')
            *out << "\\t";
        else if (c.unicode() < 32)
            *out << "\\x" << std::hex << int(c.unicode()) << std::dec;
        else
            *out << QString(c).toStdString();
    }
    *out << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *out)
{
    *out << '{';
    for (const QString &text : texts) {
        PrintTo(text, out);
        *out << ' ';
    }
    *out << '}';
}
