#include "windowhelpers/crlftext.h"

#include <QTextDocument>

namespace WindowHelpers {

namespace CrLfText {

namespace {
// A line longer than this is shown in pieces, each a text block of its own: laying out a
// block costs more than its length, so one long line (a binary file opened by mistake)
// would hold the window for minutes. A piece ends with an invisible word joiner, which
// tells its break from a line end of the text; it never reaches the program.
constexpr int LongestShownPiece = 1000;
constexpr QChar PieceJoiner(0x2060);
} // namespace

QString toWidget(QStringView text, int linesPerBlock, int linesInLastBlock, int lastLineLength)
{
    QString shown;
    shown.reserve(text.size());
    int lines = linesInLastBlock;
    int length = lastLineLength;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n')) {
            length = 0;
            if (++lines < linesPerBlock) {
                shown += QChar(QChar::LineSeparator);
                continue;
            }
            lines = 0;
        } else if (++length > LongestShownPiece) {
            shown += PieceJoiner;
            shown += QLatin1Char('\n');
            length = 1;
            lines = 0;
        }
        shown += c;
    }
    return shown;
}

QString fromDocument(const QTextDocument &document)
{
    const QString crLf = QStringLiteral("\r\n");
    QString raw = document.toRawText();
    raw.replace(QString(PieceJoiner) + QChar(QChar::ParagraphSeparator), QString());
    raw.remove(PieceJoiner);
    raw.replace(QChar::ParagraphSeparator, crLf);
    raw.replace(QChar::LineSeparator, crLf);
    return raw;
}

} // namespace CrLfText

} // namespace WindowHelpers
