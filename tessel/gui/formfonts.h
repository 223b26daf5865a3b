#pragma once

#include <QFont>
#include <QString>

namespace TesselWindow {

// Fonts are given by family and size in points, as the forms state them (9.75, 8.25...).
inline QFont formFont(const QString &family, qreal points, bool bold, bool italic = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

inline QFont arialFont(qreal points, bool bold, bool italic = false)
{
    return formFont(QStringLiteral("Arial"), points, bold, italic);
}

} // namespace TesselWindow
