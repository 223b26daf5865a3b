/*
 * Draws the tool's pass and fail pictures with QPainter on transparent square pixmaps of any size,
 * and turns them into icons. Both drawings start from blank() and get line widths from
 * strokeFor(), so they scale with the size. bothSizes() puts the 32 and 16 pixel drawings into one
 * QIcon, and windowIcon() adds the pass picture at eight sizes.
 */
#include "ostrel/gui/iconpainter.h"

#include <QPainter>

namespace OstrelWindow {

namespace {

QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Lines scale with the icon but never vanish at 16 pixels.
qreal strokeFor(int size, qreal fraction)
{
    // At 16 pixels a fraction of 1/16 gives 1 and 1/14 rounds 1.14 to 1; at 32 pixels they give 2.
    // A size of 6 with 1/16 would round 0.375 to 0, which the floor raises to 1.
    return qMax<qreal>(1.0, qRound(size * fraction));
}

QIcon bothSizes(QPixmap (*draw)(int))
{
    QIcon icon;
    icon.addPixmap(draw(32));
    icon.addPixmap(draw(16));
    return icon;
}

} // namespace

QPixmap IconPainter::passPixmap(int size)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    const qreal outline = strokeFor(size, 1.0 / 16);
    painter.setPen(QPen(Qt::black, outline));
    painter.setBrush(QColor(255, 255, 0));
    // The pen is centred on the edge, so the circle is inset by half the outline to stay inside
    // the pixmap: at 32 pixels the outline is 2 and the circle is 29 wide, at 1,1.
    painter.drawEllipse(QRectF(outline / 2, outline / 2, size - outline - 1, size - outline - 1));

    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    // Eyes are at least 2 pixels wide: 2 at 16 pixels, 4 at 32.
    const qreal eye = qMax<qreal>(2.0, size / 8.0);
    painter.drawEllipse(QRectF(size * 0.32 - eye / 2, size * 0.36 - eye / 2, eye, eye));
    painter.drawEllipse(QRectF(size * 0.68 - eye / 2, size * 0.36 - eye / 2, eye, eye));

    // drawArc takes its angles in sixteenths of a degree, so the arc's degrees below are
    // multiplied by 16.
    painter.setPen(QPen(Qt::black, strokeFor(size, 1.0 / 14), Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // The lower part of a circle below the eyes: from 200 to 340 degrees.
    painter.drawArc(QRectF(size * 0.25, size * 0.25, size * 0.5, size * 0.5), 200 * 16, 140 * 16);
    return pixmap;
}

QPixmap IconPainter::failPixmap(int size)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    // The disc is one pixel smaller than the pixmap, so its right and bottom edges stay inside it.
    painter.drawEllipse(QRectF(0, 0, size - 1, size - 1));

    painter.setPen(QPen(Qt::white, strokeFor(size, 1.0 / 8), Qt::SolidLine, Qt::FlatCap));
    // The cross runs from 30% to 70% of the size: from 9.6 to 22.4 at 32 pixels.
    const qreal near = size * 0.3;
    const qreal far = size * 0.7;
    painter.drawLine(QPointF(near, near), QPointF(far, far));
    painter.drawLine(QPointF(far, near), QPointF(near, far));
    return pixmap;
}

QIcon IconPainter::passIcon()
{
    return bothSizes(&IconPainter::passPixmap);
}

QIcon IconPainter::failIcon()
{
    return bothSizes(&IconPainter::failPixmap);
}

QIcon IconPainter::windowIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(passPixmap(size));
    return icon;
}

} // namespace OstrelWindow
