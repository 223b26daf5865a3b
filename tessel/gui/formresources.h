#pragma once

#include <QPixmap>
#include <QString>

// The pictures and legal notices of the register utility's windows, kept as resources.
namespace TesselWindow::FormResources {

QPixmap logo();       // 175 x 34, main window and splash
QPixmap picture();    // 32 x 32, the main window's background and the About window
QPixmap windowIcon(); // 32 x 32
QString splashNotice();
QString disclaimer();

} // namespace TesselWindow::FormResources
