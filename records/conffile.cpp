/*
 * Reads a settings file line by line into entries and stops at the first problem, returning it
 * with the entries read up to that line. readConfSection filters what readConfFile returns by a
 * case-insensitive section name, so a problem anywhere in the file still reaches the caller.
 */
#include "records/conffile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace Records {

ConfSection readConfFile(const QString &path)
{
    ConfSection result;
    QFile file(path);
    // A missing file gives no entries and an empty problem.
    if (!file.exists())
        return result;
    const QString where = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("%1 cannot be read: %2").arg(where, file.errorString());
        return result;
    }
    // A settings file is small; one far larger is not ours.
    constexpr qint64 MostBytes = 1024 * 1024;
    // The limit is 1024 * 1024 bytes, checked before anything is read.
    if (file.size() > MostBytes) {
        result.problem = QStringLiteral("%1 is larger than a settings file can be").arg(where);
        return result;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError()) {
        result.problem = QStringLiteral("%1 is not UTF-8 text").arg(where);
        return result;
    }
    QString current;
    QSet<std::pair<QString, QString>> seen;
    // Lines split only at \n; trimming below also drops the \r of a CRLF line.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                result.problem = QStringLiteral("%1 line %2: a section is written [Name]")
                                     .arg(where)
                                     .arg(number);
                return result;
            }
            // "[ Main ]" gives the section "Main"; "[]" gives the empty section, the same as lines
            // before any section.
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A negative index means no '=' and 0 means an empty key; the line is already trimmed, so
        // a key found here is never blank.
        if (equals <= 0) {
            result.problem =
                QStringLiteral("%1 line %2: not a \"Key=value\" line").arg(where).arg(number);
            return result;
        }
        const QString key = line.left(equals).trimmed();
        // Only the first '=' splits, so "A=b=c" gives key "A" and value "b=c".
        QString value = line.mid(equals + 1).trimmed();
        // A lone '"' stays as it is, and only the outer pair is dropped: "\"a\"b\"" gives a"b.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        for (const QChar c : value) {
            // Only tabs pass; the check runs on the value after its quotes are dropped.
            if (c.category() == QChar::Other_Control && c != u'\t') {
                result.problem = QStringLiteral("%1 line %2: %3 holds a control character")
                                     .arg(where)
                                     .arg(number)
                                     .arg(key);
                return result;
            }
        }
        // Keys and sections compare case-sensitively here, so "[Main] K=1" and "[main] K=2" both
        // pass and both match readConfSection's "Main".
        if (seen.contains({current, key})) {
            result.problem =
                QStringLiteral("%1 line %2: %3 is set twice").arg(where).arg(number).arg(key);
            return result;
        }
        seen.insert({current, key});
        result.entries.append({current, key, value, number});
    }
    return result;
}

ConfSection readConfSection(const QString &path, const QString &section)
{
    ConfSection result = readConfFile(path);
    // Keeps only the entries whose section equals the one asked for, ignoring case.
    result.entries.removeIf([&section](const ConfEntry &entry) {
        return entry.section.compare(section, Qt::CaseInsensitive) != 0;
    });
    return result;
}

} // namespace Records
