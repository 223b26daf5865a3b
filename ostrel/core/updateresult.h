#pragma once

#include "records/record.h"
#include "records/runoutcome.h"

#include <QList>
#include <QString>

namespace Ostrel {

// The phases of an update, by their names in the result and the record.
namespace UpdatePhase {
inline constexpr QLatin1String Blanking("blanking");
inline constexpr QLatin1String Control("control");
inline constexpr QLatin1String Update("update");
inline constexpr QLatin1String Verify("verify");
} // namespace UpdatePhase

// What one Update Module run did, as values: the window, holvar's text, JSON and exit status
// and the station record take its outcome and verdict from here, never from the log.
struct UpdateResult
{
    // Each phase as it ended, with its outcome, words, checks and first failing address:
    // blanking (its words and how often the boot loader was asked), control (its words),
    // update (its words and the ready check after it), verify (the words compared, the
    // first failing address). A phase not reached is not listed.
    QList<Records::Phase> phases;
    bool bootModeSent = false;   // the run reached the module: its boot loader may be active
    bool finalResetSent = false; // the reset the run ends with went out
    // The boot loader said "go" after the blanking. When it never did, a silent port and a
    // boot loader that will not confirm look the same on the wire; holvar asks the port.
    bool blankingConfirmed = false;
    Records::RunOutcome outcome = Records::RunOutcome::Complete;
    // Pass only for an image read back equal; Fail for any run that reached the module and
    // did not get there (a blanking never confirmed included).
    Records::Verdict verdict = Records::Verdict::None;
    QString error;    // why a run that did not complete stopped
    QString log;      // the run's log as the operator was shown it, line ends included
    QString recordId;    // the run's station record; empty when none was begun
    QString recordError; // why that record could not be stored; empty when it was
};

} // namespace Ostrel
