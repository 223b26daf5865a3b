#pragma once

class QWidget;

namespace TesselWindow {

// On exit the main window's placement goes to the per-user settings store: organization
// "Holvar", application title "Tessel", section "Settings", the keys MainLeft, MainTop,
// MainWidth and MainHeight in this order, each the outer frame's edge or size in twips
// written as decimal text. Nothing reads them back.
void saveWindowPlacement(const QWidget &window);

} // namespace TesselWindow
