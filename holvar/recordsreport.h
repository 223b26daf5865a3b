#pragma once

#include "holvar/exitstatus.h"

#include <QStringList>
#include <QTextStream>

// "records report [--since DAY] [--until DAY] [--by sku|station|day] [--json] [--records FILE]":
// the dashboard's figures in the terminal, from the same queries: yield per group with the
// whole period's total, then the most frequent failures. It reads the line's server when
// records.conf names one, else the station's records file (--records names another file).
namespace Holvar::RecordsCommand {

// args: what follows "records report". Returns the exit status.
ExitStatus runRecordsReport(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace Holvar::RecordsCommand
