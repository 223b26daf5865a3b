#pragma once

#include "imagetransfer.h"
#include "serialport.h"
#include "startup.h"
#include "toolstate.h"
#include "updatesequence.h"

class UpgradeConsole;

// The upgrade tool's code module: the tool state, the one serial port, and the start-up
// and update procedures that share them. The window forwards its events here.
class MainSub
{
public:
    explicit MainSub(UpgradeConsole &console);

    ToolState &state() { return m_state; }
    SerialPort &port() { return m_port; }
    StartUp &startUp() { return m_startUp; }
    UpdateSequence &updateSequence() { return m_update; }

    // The program ends now (Exit, or the window closed), whatever is running: every wait
    // returns at once, the running procedure sends nothing more, and the port is released.
    void endProgram();

private:
    ToolState m_state;
    SerialPort m_port;
    ImageTransfer m_transfer;
    StartUp m_startUp;
    UpdateSequence m_update;
};
