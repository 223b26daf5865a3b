/*
 * Collects what one register operation did between begin and the reading of its result: checks
 * stamped with the current script line, refused lines, a closed port and a lost device. The result
 * method folds these into a ScriptResult judged by judgeScript.
 */
#include "tessel/core/runjournal.h"

#include "tessel/core/runverdict.h"

namespace Tessel {

void RunJournal::begin()
{
    m_result = {};
    m_line = 0;
    m_portClosed = false;
    m_deviceLost = false;
    m_lostReason.clear();
}

const RegisterCheck &RunJournal::addCheck(RegisterCheck check)
{
    check.line = m_line;
    // The observer hears each check before it is stored, so a run that is cut short still leaves
    // it in the record.
    if (m_observer)
        m_observer->checked(check.toRecord());
    m_result.checks.append(std::move(check));
    return m_result.checks.constLast();
}

void RunJournal::reject(const QString &reason)
{
    m_result.rejected.append({m_line, reason});
}

void RunJournal::deviceLost(const QString &reason)
{
    m_deviceLost = true;
    m_lostReason = reason;
}

ScriptResult RunJournal::result(bool cancelled) const
{
    ScriptResult result = m_result;
    result.cancelled = cancelled;
    result.deviceLost = m_deviceLost;
    result.portClosed = m_portClosed;
    // A lost device takes precedence over a closed port for the error text.
    if (m_deviceLost)
        result.error = m_lostReason;
    else if (m_portClosed)
        result.error = QStringLiteral("the module's port is not open");
    const Judgement judged = judgeScript(result);
    result.outcome = judged.outcome;
    result.verdict = judged.verdict;
    return result;
}

} // namespace Tessel
