#pragma once

#include "holvar/exitstatus.h"

#include <QStringList>

namespace Holvar {

// The subcommands; each takes the whole command line ("holvar COMMAND ARGS...").
ExitStatus portsCommand(const QStringList &arguments);
ExitStatus runCommand(const QStringList &arguments);
ExitStatus testCommand(const QStringList &arguments);
ExitStatus dumpCommand(const QStringList &arguments);
ExitStatus diffCommand(const QStringList &arguments);
ExitStatus convertCommand(const QStringList &arguments);
ExitStatus updateCommand(const QStringList &arguments);
ExitStatus serveCommand(const QStringList &arguments);

} // namespace Holvar
