#include "windowhelpers/filefilter.h"

namespace WindowHelpers {

namespace {

// In the common dialog's filters, *.* names every file, also one without an extension;
// Qt's *.* needs a dot in the name, so it becomes *.
QString qtPatterns(const QString &patterns)
{
    QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return list.join(QLatin1Char(' '));
}

} // namespace

QStringList qtFileFilterEntries(const QString &commonDialogFilter)
{
    const QStringList parts = commonDialogFilter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts.at(i) + QStringLiteral(" (") + qtPatterns(parts.at(i + 1)) +
                       QLatin1Char(')');
    // A name without patterns (an odd count) still lists every file under that name.
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        entries << parts.last() + QStringLiteral(" (*)");
    return entries;
}

QString qtFileFilter(const QString &commonDialogFilter)
{
    return qtFileFilterEntries(commonDialogFilter).join(QStringLiteral(";;"));
}

} // namespace WindowHelpers
