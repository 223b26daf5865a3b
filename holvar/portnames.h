#pragma once

#include "holvar/commandoptions.h"

#include <QStringList>
#include <optional>

namespace Holvar {

// Narrows the port map to the ports named with --port, for the rest of the run. No names
// leave the map whole (the tools then search for the module as the windows do). A usage
// error, before any port is touched, when a name is neither COM1 to COM16 nor the path of
// a device that exists now: an empty --port (a script's unset variable) never means
// "whichever module answers".
std::optional<ExitStatus> narrowToNamedPorts(const CommandLine &line, const QStringList &names);

// The same for a command of one module (run, test, dump): --port at most once.
std::optional<ExitStatus> narrowToOnePort(const CommandLine &line);

} // namespace Holvar
