#pragma once

namespace Link {
class Cancellation;
}

// Ctrl+C (SIGINT), SIGTERM, SIGHUP (a closed terminal or SSH session) and a SIGPIPE sent
// by another process end every run in progress cleanly: each run's Cancellation
// is cancelled, so its waits end and its port sends nothing more; a module in the middle
// of an update then gets the sequence's final reset where its port still works, the
// ports close, and the exit status says the run was interrupted.
namespace Holvar::Interruption {

// Installs the handlers. A SIGPIPE that a write to a closed standard output raises ends
// nothing: the write is dropped and the run goes on to its verdict.
void install();

// For a command that has no run to end (the records' commands): the signals end the
// program at once, as they do any program. False when one came before.
bool leaveToDefault();

// True once one of the signals came.
bool requested();

// The runs a signal cancels. A run watched after the signal is cancelled at once.
void watch(Link::Cancellation &run);
void unwatch(Link::Cancellation &run);

// Watches a run for as long as the guard lives.
class Watch
{
public:
    explicit Watch(Link::Cancellation &run) : m_run(run) { watch(m_run); }
    ~Watch() { unwatch(m_run); }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    Link::Cancellation &m_run;
};

} // namespace Holvar::Interruption
