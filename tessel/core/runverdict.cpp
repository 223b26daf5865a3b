#include "tessel/core/runverdict.h"

#include "tessel/core/runresult.h"

#include <algorithm>

namespace Tessel {

using Records::RunOutcome;
using Records::Verdict;

Judgement judgeScript(const ScriptResult &result)
{
    if (result.cancelled)
        return {RunOutcome::Cancelled, Verdict::None};
    // A module that went away cannot have kept what it was given.
    if (result.deviceLost)
        return {RunOutcome::DeviceLost, Verdict::Fail};
    if (result.portClosed)
        return {RunOutcome::NoModule, Verdict::None};
    // Lines refused or not understood were meant for the module, and did not reach it.
    if (!result.rejected.isEmpty() || result.unrecognisedLines > 0)
        return {RunOutcome::BadInput, Verdict::Fail};
    const bool failed =
        result.writesNotSent > 0 || std::any_of(result.checks.cbegin(), result.checks.cend(),
                                                [](const RegisterCheck &c) { return c.failed(); });
    if (failed)
        return {RunOutcome::Complete, Verdict::Fail};
    return {RunOutcome::Complete, result.registerLinesDone > 0 ? Verdict::Pass : Verdict::None};
}

Judgement judgeLoad(const LoadResult &load)
{
    if (load.cancelled)
        return {RunOutcome::Cancelled, Verdict::None};
    if (!load.moduleFound)
        return {RunOutcome::NoModule, Verdict::None};
    if (!load.configurationRead)
        return {RunOutcome::BadInput, Verdict::None};
    Judgement judged = judgeScript(load.script);
    // The station says OK only for a configuration it has seen the module take.
    if (judged.outcome == RunOutcome::Complete && judged.verdict == Verdict::None)
        judged.verdict = Verdict::Fail;
    return judged;
}

} // namespace Tessel
