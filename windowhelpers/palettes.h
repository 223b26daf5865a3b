#pragma once

#include <QColor>

class QWidget;

namespace WindowHelpers {

// The colours a form gives its elements, each in its place of the widget's palette.

// The background, painted by the widget itself (a label, a frame, a picture).
void setBackground(QWidget *widget, const QColor &colour);
// The text of a label.
void setTextColour(QWidget *widget, const QColor &colour);
// The text of a text box the operator can edit.
void setEditTextColour(QWidget *widget, const QColor &colour);

} // namespace WindowHelpers
