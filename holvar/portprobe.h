#pragma once

#include <QString>

namespace Link {
class Cancellation;
}

namespace Holvar {

// What one COM number leads to: its device, whether that can be opened, and, when
// asked, what a module there answers to the probe.
struct PortProbe
{
    enum class State { Absent, Present, Held, NotPermitted, Lost };

    int com = 0;
    QString device;
    State state = State::Absent;
    QString error;  // why it could not be opened
    QString holder; // the process that holds it, where its lock tells ("process 4711, holvar")
    bool probed = false;
    bool answered = false;  // the answer held the module's identification
    QString identification; // what the port answered, a module or not (line end taken off)

    // Looks at COMn, sending the probe (one second for the answer) when probe is true.
    static PortProbe look(int com, bool probe, const Link::Cancellation &run);

    QString stateText() const;
};

} // namespace Holvar
