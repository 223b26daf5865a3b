#pragma once

#include <QString>

namespace Holvar {
struct PortProbe;
}

// Why no module was reached, port by port, after the tools' own words ("check power and
// cable" for every cause alike): each port of the map that has a device, as `holvar
// ports` sees it now. A missing device, a port held by another program and a permission
// problem (with the dialout hint) each say which; a port that opens says that no module
// answered there, or what it answered instead. On standard error.
namespace Holvar::PortReason {
void sayWhyNoModule();

// Why this port led to no module, as one phrase ("no answer", "held by another program
// (...)", the dialout hint, what a device that is not a module answered).
QString whyNoModule(const PortProbe &port);
} // namespace Holvar::PortReason
