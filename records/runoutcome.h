#pragma once

#include "records/record.h"

#include <QString>

namespace Records {

// How a tool's operation ended, as its core says it, kept apart from what it found. Both
// tools' sessions answer with it; the front ends and the station record take it from there.
enum class RunOutcome {
    Complete,   // it ran to its end
    NoModule,   // no module answered, or its port did not open or was closed
    DeviceLost, // the port's device went away during the operation
    Cancelled,  // the run ended (the window closed, Ctrl+C) before the operation did
    BadInput,   // the script, configuration or image could not be used as it stands
};

inline QString runOutcomeText(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Complete:
        return QStringLiteral("complete");
    case RunOutcome::NoModule:
        return QStringLiteral("no module");
    case RunOutcome::DeviceLost:
        return QStringLiteral("device lost");
    case RunOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case RunOutcome::BadInput:
        break;
    }
    return QStringLiteral("bad input");
}

// The station record's outcome for an operation's: the same words.
inline Records::Outcome recordOutcome(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Complete:
        return Records::Outcome::Complete;
    case RunOutcome::NoModule:
        return Records::Outcome::NoModule;
    case RunOutcome::DeviceLost:
        return Records::Outcome::DeviceLost;
    case RunOutcome::Cancelled:
        return Records::Outcome::Cancelled;
    case RunOutcome::BadInput:
        break;
    }
    return Records::Outcome::BadInput;
}

} // namespace Records
