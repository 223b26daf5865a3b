#pragma once

#include "records/runobserver.h"
#include "tessel/core/runresult.h"

namespace Tessel {

// Keeps account of what one register operation did while it runs: each check, each line
// refused and why, a closed port, a vanished device. The operations tell it as they go;
// the session takes the typed result at the operation's end.
class RunJournal
{
public:
    // Forgets the last operation.
    void begin();
    // The script line being run, 1 for the first; 0 outside a script.
    void setLine(int line) { m_line = line; }
    int line() const { return m_line; }

    // The check as kept, its script line set.
    const RegisterCheck &addCheck(RegisterCheck check);
    void reject(const QString &reason);
    // The lines refused so far, in order.
    const QList<RejectedLine> &rejected() const { return m_result.rejected; }
    void portClosed() { m_portClosed = true; }
    void deviceLost(const QString &reason);
    void lineDone() { ++m_result.registerLinesDone; }
    void writeNotSent() { ++m_result.writesNotSent; }
    void unrecognised() { ++m_result.unrecognisedLines; }

    // Who else hears of each check as it ran (the station record); nobody until set.
    void setObserver(Records::RunObserver &observer) { m_observer = &observer; }

    // The operation's result so far, its outcome and verdict worked out.
    ScriptResult result(bool cancelled) const;

private:
    ScriptResult m_result;
    int m_line = 0;
    bool m_portClosed = false;
    bool m_deviceLost = false;
    QString m_lostReason;
    Records::RunObserver *m_observer = nullptr;
};

} // namespace Tessel
