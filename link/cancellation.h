#pragma once

#include <atomic>

namespace Link {

// The end of one run of a tool: the window closed, Ctrl+C, one module of a rack given up.
// The run's front end owns it and hands it to the run's waits and serial port; once it is
// cancelled every wait of that run returns at once, the port sends nothing more, and the
// run's procedures unwind without starting another step. Other runs in the same process,
// with their own Cancellation, go on.
//
// cancel() may be called from any thread, and from a signal handler: the flag is a
// lock-free atomic and nothing else happens. A run sleeping in a wait sees it at its next
// wake, which comes within a few hundredths of a second (see wait.h).
class Cancellation
{
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free,
                  "a signal handler may only touch a lock-free atomic");
    std::atomic<bool> m_cancelled{false};
};

} // namespace Link
