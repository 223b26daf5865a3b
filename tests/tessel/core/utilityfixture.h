#pragma once

#include "cancellation.h"
#include "portmapfixture.h"
#include "recordingworkbench.h"
#include "registerutility.h"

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
