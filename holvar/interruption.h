#pragma once

class Cancellation;

// Ctrl+C (SIGINT) and SIGTERM end every run in progress cleanly: each run's Cancellation
// is cancelled, so its waits end and its port sends nothing more; a module in the middle
// of an update then gets the sequence's final reset where its port still works, the
// ports close, and the exit status says the run was interrupted.
namespace Interruption {

// Installs the handlers for both signals.
void install();

// True once either signal came.
bool requested();

// The runs a signal cancels. A run watched after the signal is cancelled at once.
void watch(Cancellation &run);
void unwatch(Cancellation &run);

// Watches a run for as long as the guard lives.
class Watch
{
public:
    explicit Watch(Cancellation &run) : m_run(run) { watch(m_run); }
    ~Watch() { unwatch(m_run); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    Cancellation &m_run;
};

} // namespace Interruption
