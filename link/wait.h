#pragma once

#include <functional>

namespace Link {

class Cancellation;

// The one way the tools wait: on a monotonic clock, letting the window handle its
// events (repaints, clicks, bytes arriving) while the time runs. The loop sleeps on
// the event queue with a precise timer armed for the deadline, so an idle wait costs
// next to no processor time and wakes as soon as anything happens.
//
// Every wait belongs to a run and returns at once when that run is cancelled. A cancel
// from another thread or a signal handler raises no event, so a sleep never lasts longer
// than CancelCheckMs: the run notices within that time.

inline constexpr int CancelCheckMs = 20;

// Waits the given number of seconds, or until the run is cancelled.
void WaitSeconds(double seconds, const Cancellation &run);

// Waits until done() is true or the seconds have passed, whichever comes first;
// done() is tested before each round of event processing. Returns done()'s last value,
// or false at once when the run is cancelled.
bool waitUntil(double seconds, const Cancellation &run, const std::function<bool()> &done);

// Lets the window process what is pending now, without waiting for more.
void processPendingEvents();

} // namespace Link
