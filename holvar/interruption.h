#pragma once

// Ctrl+C (SIGINT) and SIGTERM end every run in progress cleanly: the waits end, a module
// in the middle of an update gets the sequence's final reset where its port still works,
// the ports close, and the exit status says the run was interrupted.
namespace Interruption {

// Installs the handlers for both signals.
void install();

// True once either signal came.
bool requested();

} // namespace Interruption
