#pragma once

#include "link/cancellation.h"
#include "tessel/core/registerutility.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/recordingworkbench.h"

#include <gtest/gtest.h>

// The logic behind a recording window, in a run of the test's own, with a port map in
// which no COM port exists unless the test maps one.
class UtilityTest : public ::testing::Test
{
protected:
    // Runs the script as EXECUTE does.
    void run(const QString &script)
    {
        bench.command = script;
        utility.execute();
    }

    PortMapFixture ports;
    RecordingWorkbench bench;
    Cancellation cancellation;
    RegisterUtility utility{bench, cancellation};
};
