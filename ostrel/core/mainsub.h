#pragma once

#include "link/serialport.h"
#include "ostrel/core/imagetransfer.h"
#include "ostrel/core/keptlog.h"
#include "ostrel/core/toolstartup.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/updatesequence.h"
#include "records/runrecorder.h"

namespace Link {
class Cancellation;
}

namespace Ostrel {

class UpgradeConsole;

// The upgrade tool's code module: the tool state, the one serial port, and the start-up
// and update procedures that share them, for one run. The window forwards the operator's
// actions here and draws the events the procedures send its UpgradeConsole. The front end
// owns the run and ends it (Exit, the window closed, Ctrl+C) by cancelling it, from any
// thread: every wait returns at once, the running procedure sends nothing more and
// unwinds, closing the port. Two code modules with their own runs, ports and threads go
// on independently.
class MainSub
{
public:
    MainSub(UpgradeConsole &console, const Link::Cancellation &run);

    ToolState &state() { return m_state; }
    Link::SerialPort &port() { return m_port; }
    StartUp &startUp() { return m_startUp; }
    UpdateSequence &updateSequence() { return m_update; }
    // The unit serial the records of the following updates carry (the command line's
    // --serial); the window gives none.
    void setUnitSerial(const QString &serial) { m_recorder.setSerial(serial); }
    // A front end other than the tool's window (holvar): its name goes beside the tool's
    // version in the records, "1.0 (holvar)", so that they are told apart from the window's.
    void setFrontEnd(const QString &name) { m_recorder.setFrontEnd(name); }
    // Called after each Update Module run whose station record was stored.
    void setRecordStoredHandler(std::function<void()> handler)
    {
        m_recorder.setStoredHandler(std::move(handler));
    }

private:
    ToolState m_state;
    Link::SerialPort m_port;
    // The events on their way to the front end, with the log's text kept for the record.
    KeptLog m_console;
    // Keeps a station record of each Update Module run.
    Records::RunRecorder m_recorder;
    ImageTransfer m_transfer;
    StartUp m_startUp;
    UpdateSequence m_update;
};

} // namespace Ostrel
