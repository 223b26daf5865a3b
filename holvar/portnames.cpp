#include "portnames.h"

#include "holvartexts.h"
#include "portchoice.h"

std::optional<ExitStatus> narrowToNamedPorts(const CommandLine &line, const QStringList &names)
{
    QString badName;
    if (!PortChoice::choose(names, badName))
        return line.usageError(QString(HolvarText::BadPortName).arg(badName));
    return std::nullopt;
}
