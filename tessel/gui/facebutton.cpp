/*
 * Paints a push button by hand and ignores the platform style except for the focus rectangle.
 * qDrawWinButton draws a bevelled face in the palette's Button brush, sunken while the button is
 * pressed or checked. The caption is then centred and word-wrapped over the face, and drawn
 * engraved when the button is disabled. setFaceColor changes only the palette, so the new colour
 * appears at the next paint.
 */
#include "tessel/gui/facebutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace TesselWindow {

FaceButton::FaceButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {}

void FaceButton::setFaceColor(const QColor &face)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Button, face);
    setPalette(colours);
}

QColor FaceButton::faceColor() const
{
    return palette().color(QPalette::Button);
}

void FaceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A checked toggle button stays drawn pushed in, just like one held down.
    const bool sunken = isDown() || isChecked();
    // Reads the Active group, so the face keeps its colour when the window loses focus.
    const QBrush face = palette().brush(QPalette::Active, QPalette::Button);
    qDrawWinButton(&painter, rect(), palette(), sunken, &face);

    // The inset keeps the caption off the bevel, and it moves one pixel with the face when the
    // face is sunken.
    QRect captionArea = rect().adjusted(4, 3, -4, -3);
    if (sunken)
        captionArea.translate(1, 1);
    painter.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        painter.drawText(captionArea, flags, text());
    } else {
        // Disabled captions are engraved: a light copy one pixel down and right.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(captionArea.translated(1, 1), flags, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(captionArea, flags, text());
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Drawn 4 pixels inside the edge, so it sits within the bevel.
        focus.rect = rect().adjusted(4, 4, -4, -4);
        focus.backgroundColor = face.color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace TesselWindow
