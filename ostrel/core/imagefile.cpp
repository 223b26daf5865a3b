#include "imagefile.h"

#include <QFile>

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The item as the operator would see it in an editor, cut short when it is long.
QString shown(QByteArrayView item)
{
    constexpr qsizetype Longest = 24;
    QString text = QString::fromLatin1(item.first(qMin(item.size(), Longest)));
    if (item.size() > Longest)
        text += QStringLiteral("...");
    return text;
}

} // namespace

ImageFile ImageFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ImageFile unreadable;
        unreadable.m_problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        return unreadable;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ImageFile unreadable;
        unreadable.m_problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
        return unreadable;
    }
    return parse(text);
}

ImageFile ImageFile::parse(QByteArrayView text)
{
    ImageFile image;
    qsizetype at = 0;
    int line = 1;
    if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark some editors put first
        at = 3;

    while (true) {
        // Skip blanks and line ends before the item; CR LF, CR and LF each end one line.
        while (at < text.size() && (isBlank(text[at]) || isLineEnd(text[at]))) {
            if (text[at] == '\n' ||
                (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n')))
                ++line;
            ++at;
        }
        if (at >= text.size())
            return image;

        qsizetype end = at;
        while (end < text.size() && text[end] != ',' && !isLineEnd(text[end]))
            ++end;
        QByteArrayView item = text.sliced(at, end - at);
        while (!item.isEmpty() && isBlank(item.back()))
            item.chop(1);
        at = (end < text.size() && text[end] == ',') ? end + 1 : end;

        if (item.isEmpty()) {
            image.m_problem =
                QStringLiteral("line %1 has an empty item between two commas").arg(line);
            break;
        }
        const QByteArrayView digits = item.startsWith('-') ? item.sliced(1) : item;
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
            image.m_problem = QStringLiteral("line %1 holds \"%2\", which is not a whole number")
                                  .arg(line)
                                  .arg(shown(item));
            break;
        }
        bool fits = false;
        const qint32 value = item.toInt(&fits, 10);
        if (!fits) {
            image.m_problem =
                QStringLiteral("line %1 holds %2, which does not fit a 32-bit integer")
                    .arg(line)
                    .arg(shown(item));
            break;
        }
        image.m_items.append(value);
    }
    image.m_items.clear();
    return image;
}
