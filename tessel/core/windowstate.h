#pragma once

#include <QString>

namespace Tessel {

// The main window's own variables, alive for the program's whole run.
struct WindowState
{
    // The configuration file last opened: Save offers it as the name.
    QString CurrentFile;
    // The module's COM port found by the last scan; 0 when none answered.
    int ComPort = 0;
    // The text the module answered the last scan's probe with.
    QString ModuleIdentification;
    // Set by a failed validation, cleared by EXECUTE and by each manufacturing test load.
    bool ValidationFailed = false;
    // The configuration file the manufacturing test loads.
    QString TestConfigFile;
    bool testMode = false;
};

} // namespace Tessel
