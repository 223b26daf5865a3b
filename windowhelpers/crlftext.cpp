#include "crlftext.h"

#include <QTextDocument>

namespace CrLfText {

QString toWidget(QStringView text, int linesPerBlock, int linesInLastBlock)
{
    QString shown;
    shown.reserve(text.size());
    int lines = linesInLastBlock;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n') && ++lines < linesPerBlock) {
            shown += QChar(QChar::LineSeparator);
            continue;
        }
        if (c == QLatin1Char('\n'))
            lines = 0;
        shown += c;
    }
    return shown;
}

QString fromDocument(const QTextDocument &document)
{
    const QString crLf = QStringLiteral("\r\n");
    QString raw = document.toRawText();
    raw.replace(QChar::ParagraphSeparator, crLf);
    raw.replace(QChar::LineSeparator, crLf);
    return raw;
}

} // namespace CrLfText
