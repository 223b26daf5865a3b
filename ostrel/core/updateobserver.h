#pragma once

#include "records/record.h"

#include <QList>
#include <QString>

// What the Update Module run tells whoever keeps account of updates: the start with the
// three images, each phase as it ends, and the end with the log as the operator saw it.
// Every member does nothing by default, so an update without an account runs exactly as one
// with it.
class UpdateObserver
{
public:
    virtual ~UpdateObserver() = default;

    // The port and device the module is reached on, and the images by role ("blanking",
    // "control", "image") and path.
    virtual void updateStarted(const QString &port, const QString &device,
                               const QList<std::pair<QString, QString>> &images)
    {
        Q_UNUSED(port)
        Q_UNUSED(device)
        Q_UNUSED(images)
    }
    virtual void phaseEnded(const Records::Phase &phase) { Q_UNUSED(phase) }
    // The run's end. Returns why its account could not be kept, or an empty text.
    virtual QString updateEnded(Records::Outcome outcome, Records::Verdict verdict,
                                const QString &error, const QString &log)
    {
        Q_UNUSED(outcome)
        Q_UNUSED(verdict)
        Q_UNUSED(error)
        Q_UNUSED(log)
        return {};
    }

    // The id of the account of the run in progress or last ended; empty if none.
    virtual QString recordId() const { return {}; }

    // The observer that keeps no account.
    static UpdateObserver &none()
    {
        static UpdateObserver quiet;
        return quiet;
    }
};
