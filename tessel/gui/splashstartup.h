#pragma once

namespace TesselWindow {

class MainWindow;

// Start-up (Main): the splash window shows while the main window loads and looks for the
// module, then closes, and the main window shows. False when the main window was closed
// during its load: the program then ends without showing it.
bool Main(MainWindow &window);

} // namespace TesselWindow
