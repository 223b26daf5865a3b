#pragma once

#include "portmapfixture.h"
#include "recordingworkbench.h"
#include "registerutility.h"

#include <gtest/gtest.h>

// The logic behind a recording window, with a port map in which no COM port exists
// unless the test maps one.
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
    RegisterUtility utility{bench};
};
