#pragma once

#include "commandline.h"

#include <QStringList>
#include <optional>

// Narrows the port map to the ports named with --port, for the rest of the run. Empty
// names leave the map whole (the tools then search for the module as the windows do).
// A usage error when a name is neither COM1 to COM16 nor a device path.
std::optional<ExitStatus> narrowToNamedPorts(const CommandLine &line, const QStringList &names);
