#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <Qt>

// The windows are laid out in twips, 15 to a pixel at the usual screen density.
inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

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

// A fixed border with a title, a system menu and a close box, but no minimise or
// maximise button: how the forms are framed. Add Qt::Window or Qt::Dialog.
inline constexpr Qt::WindowFlags FixedFormFrame =
    Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
