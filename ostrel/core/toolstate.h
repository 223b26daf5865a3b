#pragma once

#include <QString>
#include <QtGlobal>

namespace Ostrel {

// What the whole upgrade tool shares for one run of the program.
struct ToolState
{
    // The COM port that leads to the module; 0 until discovery finds it or the operator
    // chooses it, never changed after start-up.
    qint16 UsbPort = 0;
    // The control image and the blanking image, in the directory current at start-up.
    QString BurnImagePath;
    QString ZeroImagePath;
    // The operator's last update image; empty until an update has loaded one.
    QString UpdateImagePath;
};

} // namespace Ostrel
