#include "interruption.h"

#include "cancellation.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {
// Far more runs than the COM numbers a rack can have at once.
constexpr int MostRuns = 64;

std::atomic<bool> s_requested{false};
// Slots of the runs watched; a signal handler may read lock-free atomic pointers.
std::array<std::atomic<Cancellation *>, MostRuns> s_runs{};

static_assert(std::atomic<Cancellation *>::is_always_lock_free);

void cancelAll()
{
    for (auto &slot : s_runs) {
        if (Cancellation *run = slot.load())
            run->cancel();
    }
}

extern "C" void onSignal(int)
{
    s_requested.store(true);
    cancelAll();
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

void watch(Cancellation &run)
{
    for (auto &slot : s_runs) {
        Cancellation *empty = nullptr;
        if (slot.compare_exchange_strong(empty, &run))
            break;
    }
    if (requested())
        run.cancel();
}

void unwatch(Cancellation &run)
{
    for (auto &slot : s_runs) {
        Cancellation *watched = &run;
        if (slot.compare_exchange_strong(watched, nullptr))
            break;
    }
}

} // namespace Interruption
