#pragma once

#include "link/cancellation.h"
#include "tessel/core/registerutility.h"
#include "tests/support/portmapfixture.h"
#include "tests/tessel/core/sessionrecorder.h"

#include <gtest/gtest.h>

// The session behind a recording front end, in a run of the test's own, with a port map
// in which no COM port exists unless the test maps one.
class UtilityTest : public ::testing::Test
{
protected:
    UtilityTest() { bench.watch(utility.display()); }

    // Types the script into the command box and runs it as EXECUTE does.
    void run(const QString &script)
    {
        bench.command = script;
        utility.execute(script);
    }

    PortMapFixture ports;
    SessionRecorder bench;
    Link::Cancellation cancellation;
    Tessel::RegisterUtility utility{bench, cancellation};
};
