#include "tessel/core/runjournal.h"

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
    const bool checkFailed = std::any_of(result.checks.cbegin(), result.checks.cend(),
                                         [](const RegisterCheck &c) { return c.failed(); });
    const bool validated =
        std::any_of(result.checks.cbegin(), result.checks.cend(), [](const RegisterCheck &c) {
            return c.outcome == RegisterCheck::Outcome::Pass;
        });
    const bool refused = !result.rejected.isEmpty() || result.unrecognisedLines > 0;

    if (cancelled)
        result.outcome = Records::RunOutcome::Cancelled;
    else if (m_deviceLost)
        result.outcome = Records::RunOutcome::DeviceLost;
    else if (m_portClosed)
        result.outcome = Records::RunOutcome::NoModule;
    else if (refused)
        result.outcome = Records::RunOutcome::BadInput;
    else
        result.outcome = Records::RunOutcome::Complete;

    if (m_deviceLost)
        result.error = m_lostReason;
    else if (m_portClosed)
        result.error = QStringLiteral("the module's port is not open");

    if (checkFailed || refused || result.writesNotSent > 0 || m_deviceLost || m_portClosed)
        result.verdict = Records::Verdict::Fail;
    else if (validated)
        result.verdict = Records::Verdict::Pass;
    else
        result.verdict = Records::Verdict::None;
    if (cancelled)
        result.verdict = Records::Verdict::None;
    return result;
}

} // namespace Tessel
