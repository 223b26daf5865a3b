#pragma once

#include "records/record.h"
#include "records/runoutcome.h"

namespace Tessel {

struct LoadResult;
struct ScriptResult;

// How a run ended and whether the unit passed: the one rule every front end takes (the
// test station's banner, holvar's status and JSON, the station record).
struct Judgement
{
    Records::RunOutcome outcome = Records::RunOutcome::Complete;
    Records::Verdict verdict = Records::Verdict::None;
    bool operator==(const Judgement &) const = default;
};

// A script run (EXECUTE, holvar run). It passes only when every line was understood,
// every frame went out, every read got its answer, every check matched, the module stayed
// present to the end, and something was written or validated; a run that ended, or never
// reached the module, judged nothing; a run that wrote and validated nothing and failed in
// nothing judged nothing either.
Judgement judgeScript(const ScriptResult &result);

// A manufacturing test load (LOAD Module, holvar test): as its script's run, except that
// a load must prove the configuration: one whose script judged nothing fails. A load that
// found no module, or no configuration to load, judged nothing.
Judgement judgeLoad(const LoadResult &load);

} // namespace Tessel
