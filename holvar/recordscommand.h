#pragma once

#include "holvar/exitstatus.h"

#include <QStringList>
#include <QTextStream>

// The "records" command of the command-line program:
//   records list [filters] [--json]      the station's records, newest first
//   records show ID [--json]             one whole record with its log
//   records export --format csv|jsonl [-o|--output FILE] [filters]
//   records sync [--retry]               send the waiting records to the line's server
//                                        (--retry: also those it refused before)
// Filters: --kind, --verdict, --outcome, --station, --serial, --sku, --operator, --since,
// --until, --limit. Every subcommand takes --records FILE to use another records file than
// the settings name.
namespace Holvar::RecordsCommand {

// Whether a value given on the command line holds a control character (a line break, an
// escape): a serial, operator, SKU or station never does, and one would break the tables.
bool hasControlCharacters(const QString &text);

// args: what follows "records" on the command line, the subcommand first.
// Returns the exit status (5: the records could not be read, written or sent; the
// module's result is not in doubt).
ExitStatus runRecordsCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace Holvar::RecordsCommand
