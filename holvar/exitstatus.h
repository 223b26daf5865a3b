#pragma once

#include "holvar/holvartexts.h"

#include <QString>
#include <algorithm>

namespace Holvar {

// What holvar's exit status tells the line that called it; the same for every command.
enum class ExitStatus : int {
    Success = 0,
    ModuleFailed = 1, // the module answered but failed: a validation, FAIL, not confirmed
    Usage = 2,        // the command line itself is wrong
    BadInput = 3,     // a file that is missing, unreadable or malformed
    NoModule = 4,     // no port, a port that does not open, no answer, a device lost
    // The module passed, but its station record could not be stored. A module that failed
    // keeps its failure status (and the missing record is said on standard error): a line
    // must never read a failed unit as "passed, record missing". For the records command:
    // the records could not be read, written or sent.
    RecordNotStored = 5,
    Interrupted = 130 // Ctrl+C or SIGTERM ended the run before its verdict
};

// Several modules at once: the worst of them is the program's status. A missing record
// is the least of the failures: a module that failed keeps its own status over it, so that
// no line reads a failed unit as "passed, record missing".
inline ExitStatus worse(ExitStatus a, ExitStatus b)
{
    const auto rank = [](ExitStatus status) {
        return status == ExitStatus::RecordNotStored ? 1
               : status == ExitStatus::Success       ? 0
                                                     : int(status) + 1;
    };
    return rank(a) >= rank(b) ? a : b;
}

// The status of a module's run whose record could not be stored: 5 for a module that
// passed, its own failure status for any other.
inline ExitStatus withRecord(ExitStatus status, bool recordStored)
{
    return recordStored || status != ExitStatus::Success ? status : ExitStatus::RecordNotStored;
}

// The word for a run's exit status in the JSON output ("verdict") and the update summary;
// the record's own verdict (pass, fail, none) is Records::verdictText.
inline QString statusWord(ExitStatus status)
{
    switch (status) {
    case ExitStatus::Success:
        return HolvarText::Passed;
    case ExitStatus::BadInput:
        return HolvarText::BadInputVerdict;
    case ExitStatus::NoModule:
        return HolvarText::Unreachable;
    case ExitStatus::Interrupted:
        return HolvarText::Interrupted;
    case ExitStatus::ModuleFailed:
    case ExitStatus::Usage:
    case ExitStatus::RecordNotStored: // never a module's verdict: it stands apart from it
        break;
    }
    return HolvarText::Failed;
}

} // namespace Holvar
