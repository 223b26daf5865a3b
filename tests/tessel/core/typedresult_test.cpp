/*
 * Runs scripts against a simulated module and checks the ScriptResult that execute returns: how
 * the run ended, the verdict, each check's outcome, the lines refused and the error text. For each
 * case Station builds a fresh port map, a simulator on COM3 started with the case's options, a
 * recorder and a utility. The first test also compares the returned checks with those the recorder
 * was told during the run. The second test reads the fields of single checks.
 */
#include "link/wait.h"
#include "tessel/core/registerutility.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace Link;
using namespace Tessel;

// What a script run did, as the register utility answers EXECUTE: one case for each way a
// run can end, each with its checks and the lines refused.

namespace {

using Check = RegisterCheck::Outcome;
using Records::Verdict;

// rejectedLines holds line numbers counted from 1; cancelDuringRun makes the loop cancel the run
// from a timer set just before execute.
struct Case
{
    const char *name;
    QStringList modsim; // empty: no module on any port
    QString script;
    Records::RunOutcome outcome;
    Verdict verdict;
    QList<Check> checks;
    QList<int> rejectedLines;
    bool cancelDuringRun = false;
};

const QString Writes = "C B4\r\nS 00\r\nW 01FF, 00A5C3\r\n";

// A fresh module and window for each case: no state carries over between them.
struct Station
{
    // A null list means no module: no COM port is mapped and started stays true, so the assert
    // passes. The recorder watches the display before load, so it also draws what load shows.
    explicit Station(const QStringList *options)
    {
        if (options) {
            ports.map(3, ports.devicePath("COM3"));
            started = modsim.start(ports.devicePath("COM3"), *options);
        }
        bench.watch(utility.display());
        utility.load();
    }
    PortMapFixture ports;
    ModsimProcess modsim;
    bool started = true;
    SessionRecorder bench;
    Cancellation run;
    // Declared after bench and run because it takes both by reference, and members are built in
    // declaration order.
    RegisterUtility utility{bench, run};
};

TEST(TypedResult, EachWayAScriptRunEndsIsSaidAsAValue)
{
    const QStringList healthy;
    // In "an operand refused" the refused W line still adds an Error check, and the run goes on to
    // the V line.
    const Case cases[] = {
        {"passes",
         healthy,
         Writes + "V 01FF, 00A5C3\r\n",
         Records::RunOutcome::Complete,
         Verdict::Pass,
         {Check::Written, Check::Pass},
         {}},
        {"reads other data",
         healthy,
         Writes + "V 01FF, 000000\r\n",
         Records::RunOutcome::Complete,
         Verdict::Fail,
         {Check::Written, Check::Fail},
         {}},
        {"no reply",
         {"--no-reply-at", "01FF"},
         Writes + "V 01FF, 00A5C3\r\n",
         Records::RunOutcome::Complete,
         Verdict::Fail,
         {Check::Written, Check::NoReply},
         {}},
        {"a line not understood",
         healthy,
         Writes + "X 12\r\nV 01FF, 00A5C3\r\n",
         Records::RunOutcome::BadInput,
         Verdict::Fail,
         {Check::Written, Check::Pass},
         {4}},
        {"an operand refused",
         healthy,
         Writes + "W 01FF 1\r\nV 01FF, 00A5C3\r\n",
         Records::RunOutcome::BadInput,
         Verdict::Fail,
         {Check::Written, Check::Error, Check::Pass},
         {4}},
        {"a blank line changes nothing",
         healthy,
         Writes + "\r\n\t\r\nV 01FF, 00A5C3\r\n",
         Records::RunOutcome::Complete,
         Verdict::Pass,
         {Check::Written, Check::Pass},
         {}},
        {"no module", {}, Writes, Records::RunOutcome::NoModule, Verdict::None, {Check::Error}, {}},
        // It hangs up after the probe, the write and the read; the reset's wait sees it go.
        {"the device vanishes",
         {"--hangup-after", "3"},
         Writes + "R 01FF\r\n#\r\nW 01FF, 1\r\n",
         Records::RunOutcome::DeviceLost,
         Verdict::Fail,
         {Check::Written, Check::Read, Check::Error},
         {}},
        {"the run ends",
         healthy,
         "#\r\n" + Writes,
         Records::RunOutcome::Cancelled,
         Verdict::None,
         {},
         {},
         true},
    };
    for (const Case &c : cases) {
        const std::string label = c.name;
        // The case name decides, because healthy and the no-module list are both empty and can't
        // be told apart.
        const bool withModule = std::string(c.name) != "no module";
        Station station(withModule ? &c.modsim : nullptr);
        ASSERT_TRUE(station.started) << label;
        station.bench.command = c.script;
        if (c.cancelDuringRun)
            QTimer::singleShot(300, [&station] { station.run.cancel(); });
        const ScriptResult result = station.utility.execute(station.bench.command);

        EXPECT_EQ(result.outcome, c.outcome) << label;
        EXPECT_EQ(result.verdict, c.verdict) << label;
        QList<Check> checks;
        for (const RegisterCheck &check : result.checks)
            checks.append(check.outcome);
        EXPECT_EQ(checks, c.checks) << label;
        // A front end is told the same checks as they come (none once the run has ended).
        if (!c.cancelDuringRun) {
            QList<Check> told;
            for (const RegisterCheck &check : station.bench.checks)
                told.append(check.outcome);
            EXPECT_EQ(told, checks) << label;
        }
        QList<int> rejected;
        for (const RejectedLine &line : result.rejected)
            rejected.append(line.line);
        EXPECT_EQ(rejected, c.rejectedLines) << label;
        if (c.outcome == Records::RunOutcome::DeviceLost ||
            c.outcome == Records::RunOutcome::NoModule) {
            EXPECT_FALSE(result.error.isEmpty()) << label;
        }
    }
}

TEST(TypedResult, ACheckCarriesItsContextAndWhatWasReadOrNothing)
{
    // The simulator stays silent at 0010, so the last check reads nothing.
    const QStringList options{"--no-reply-at", "0010"};
    Station station(&options);
    ASSERT_TRUE(station.started);
    station.bench.command = Writes + "V 01FF, 000000\r\nV 0010, 000000\r\n";
    const ScriptResult result = station.utility.execute(station.bench.command);
    // Three checks: the write, the V line at 01FF, and the V line at 0010 that gets no reply.
    ASSERT_EQ(result.checks.size(), 3);
    // The check expects 000000 while the module still holds the 00A5C3 written before, under the
    // B4/00 context set by the first two lines.
    const RegisterCheck &mismatch = result.checks[1];
    EXPECT_EQ(mismatch.command, u'V');
    EXPECT_EQ(mismatch.context, "B4/00");
    EXPECT_EQ(mismatch.address, "01FF");
    EXPECT_EQ(mismatch.expected, "000000");
    EXPECT_EQ(mismatch.read, std::optional<QString>("00A5C3"));
    EXPECT_EQ(mismatch.line, 4);
    EXPECT_EQ(result.checks[2].read, std::nullopt);
    EXPECT_EQ(result.checks[2].line, 5);
}

} // namespace
