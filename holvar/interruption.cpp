#include "interruption.h"

#include "wait.h"

#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> s_requested{false};

extern "C" void onSignal(int)
{
    // Only what a signal handler may do: set flags that the runs read.
    s_requested.store(true);
    abortWaits();
}
} // namespace

namespace Interruption {

void install()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

bool requested()
{
    return s_requested.load();
}

} // namespace Interruption
