#pragma once

#include "records/record.h"

#include <QList>
#include <QString>
#include <utility>

namespace Records {

// An input file of a run by its role ("configuration", "blanking", "control", "image") and
// the path the operator gave.
using InputPath = std::pair<QString, QString>;

// What a test, a script run or an update tells as it goes, for whoever keeps account of
// it (the station record): its start with its inputs, the module found, the SKU read, each
// check and phase, each piece of log as the operator is shown it, and its end. Both tools'
// cores tell it the same way. Every member does nothing by default, so a run without an
// account runs exactly as one with it; what is told outside a run counts for nothing.
class RunObserver
{
public:
    virtual ~RunObserver() = default;

    virtual void runStarted(Kind kind, const QList<InputPath> &inputs)
    {
        Q_UNUSED(kind)
        Q_UNUSED(inputs)
    }
    // The same for inputs the run has read already: their size and digest are those of the
    // bytes that run, whatever the file holds by now.
    virtual void runStartedWithInputs(Kind kind, const QList<InputFile> &inputs)
    {
        Q_UNUSED(kind)
        Q_UNUSED(inputs)
    }
    // The module's port ("COM3"), its device and the text it answered the probe with
    // (empty when it was not probed).
    virtual void moduleFound(const QString &port, const QString &device,
                             const QString &identification)
    {
        Q_UNUSED(port)
        Q_UNUSED(device)
        Q_UNUSED(identification)
    }
    // The SKU from the configuration file's "$" line.
    virtual void skuRead(const QString &sku) { Q_UNUSED(sku) }
    // One W, V or R line as it ran.
    virtual void checked(const Check &check) { Q_UNUSED(check) }
    // One phase of an update as it ended.
    virtual void phaseEnded(const Phase &phase) { Q_UNUSED(phase) }
    // Text as it was written to the log the operator sees (line ends included): the log is
    // what the run wrote, in order, from its start.
    virtual void logWritten(const QString &text) { Q_UNUSED(text) }
    // The run's end. Returns why its account could not be kept, or an empty text.
    virtual QString runEnded(Outcome outcome, Verdict verdict, const QString &error)
    {
        Q_UNUSED(outcome)
        Q_UNUSED(verdict)
        Q_UNUSED(error)
        return {};
    }

    // The id of the account of the run in progress or last ended; empty if none.
    virtual QString recordId() const { return {}; }

    // The observer that keeps no account.
    static RunObserver &none()
    {
        static RunObserver quiet;
        return quiet;
    }
};

} // namespace Records
