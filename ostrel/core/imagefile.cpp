#include "ostrel/core/imagefile.h"

#include "ostrel/core/ostreltexts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Ostrel {

namespace {

// A module word is 24 bits.
constexpr qint32 MostModuleWord = 0xFFFFFF;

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

QString tooLarge()
{
    return QString(OstrelText::ImageTooLarge).arg(ImageFile::LargestFileBytes);
}

} // namespace

ImageFile ImageFile::refused(const QString &problem)
{
    ImageFile image;
    image.m_problem = problem;
    return image;
}

ImageFile ImageFile::read(const QString &path, Use use)
{
    // Look before opening: opening a FIFO waits for a writer that may never come.
    const QFileInfo info(path);
    if (info.isDir())
        return refused(OstrelText::ImageIsFolder);
    if (info.exists() && !info.isFile())
        return refused(OstrelText::ImageNotRegular);
    if (info.size() > LargestFileBytes)
        return refused(tooLarge());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QString(OstrelText::ImageUnreadable).arg(file.errorString()));
    // The path may have been swapped for a device since it was looked at.
    if (file.isSequential())
        return refused(OstrelText::ImageNotRegular);
    const QByteArray text = file.read(LargestFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(QString(OstrelText::ImageUnreadable).arg(file.errorString()));
    if (text.size() > LargestFileBytes)
        return refused(tooLarge());
    return parse(text, use);
}

ImageFile ImageFile::parse(QByteArrayView text, Use use)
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
        if (at >= text.size()) {
            if (use == Use::Verified && image.m_items.isEmpty())
                return refused(OstrelText::ImageHasNoItem);
            return image;
        }

        qsizetype end = at;
        while (end < text.size() && text[end] != ',' && !isLineEnd(text[end]))
            ++end;
        QByteArrayView item = text.sliced(at, end - at);
        while (!item.isEmpty() && isBlank(item.back()))
            item.chop(1);
        at = (end < text.size() && text[end] == ',') ? end + 1 : end;

        if (item.isEmpty()) {
            image.m_problem = QString(OstrelText::ImageEmptyItem).arg(line);
            break;
        }
        const QByteArrayView digits = item.startsWith('-') ? item.sliced(1) : item;
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
            image.m_problem = QString(OstrelText::ImageNotWholeNumber).arg(line).arg(shown(item));
            break;
        }
        bool fits = false;
        const qint32 value = item.toInt(&fits, 10);
        if (!fits) {
            image.m_problem = QString(OstrelText::ImageBeyond32Bits).arg(line).arg(shown(item));
            break;
        }
        if (use == Use::Verified && (value < 0 || value > MostModuleWord)) {
            image.m_problem =
                QString(OstrelText::ImageNotModuleWord).arg(line).arg(value).arg(MostModuleWord);
            break;
        }
        image.m_items.append(value);
    }
    image.m_items.clear();
    return image;
}

} // namespace Ostrel
