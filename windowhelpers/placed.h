#pragma once

#include <QRect>
#include <QString>

namespace WindowHelpers {

// Every element of a form has its name (the control's name) and its place.
template <typename W> W *placed(W *widget, const QString &name, QRect geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

} // namespace WindowHelpers
