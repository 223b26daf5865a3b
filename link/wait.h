#pragma once

#include <functional>

// The one way the tools wait: on a monotonic clock, letting the window handle its
// events (repaints, clicks, bytes arriving) while the time runs. The loop sleeps on
// the event queue with a precise timer armed for the deadline, so an idle wait costs
// next to no processor time and wakes as soon as anything happens.

// Waits the given number of seconds.
void WaitSeconds(double seconds);

// Waits until done() is true or the seconds have passed, whichever comes first;
// done() is tested before each round of event processing. Returns done()'s last value.
bool waitUntil(double seconds, const std::function<bool()> &done);

// Lets the window process what is pending now, without waiting for more.
void processPendingEvents();

// When the program is ending in the middle of an operation (the window was closed
// during a wait), every wait returns at once so that the operation unwinds quickly.
// The program's own module operations test waitAborted() before going on.
void abortWaits();
bool waitAborted();
void resetWaitAbort();
