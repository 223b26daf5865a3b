/*
 * Sets the colours of a form's elements: each public function copies the widget's palette, changes
 * one colour role and sets the palette back.
 */
#include "windowhelpers/palettes.h"

#include <QPalette>
#include <QWidget>

namespace WindowHelpers {

namespace {

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

void setBackground(QWidget *widget, const QColor &colour)
{
    setColour(widget, QPalette::Window, colour);
    // Without auto-fill the widget leaves its Window role unpainted, so the background colour
    // would not show.
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    setColour(widget, QPalette::WindowText, colour);
}

void setEditTextColour(QWidget *widget, const QColor &colour)
{
    setColour(widget, QPalette::Text, colour);
}

} // namespace WindowHelpers
