/*
 * Turns typed text into the fixed-width, upper-case hex fields that register values travel as.
 */
#include "tessel/core/hexfields.h"

namespace Tessel {

QString NormalizeHex(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Characters at or below 32 fall through every branch and are skipped, so "a 1f" gives
        // "A1F".
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F'))
            result.append(c);
        else if (u >= u'a' && u <= u'f')
            result.append(QChar(u - u'a' + u'A'));
        else if (u > 32)
            return {}; // a forbidden character voids the field, whatever came before it
    }
    return result;
}

QStringView StripCommandLetter(QStringView line)
{
    return line.size() >= 2 ? line.mid(1) : QStringView();
}

QStringView rightmost(QStringView text, int width)
{
    return text.size() > width ? text.right(width) : text;
}

QString fixedWidthHex(QStringView hexText, int width)
{
    if (hexText.size() >= width)
        return rightmost(hexText, width).toString();
    // Example: "1F" at width 4 gets "00" in front, giving "001F"; "12345" at width 4 keeps "2345".
    QString field(width - hexText.size(), QLatin1Char('0'));
    return field.append(hexText);
}

} // namespace Tessel
