#pragma once
// SIGHUP asks the driver to read its keymap files again, except when it comes because the
// driver's terminal was closed: then it ends the driver, as it always did.
namespace plectrel {

// Notes a reload request, as the SIGHUP handler does. Async-signal-safe, so that other signal
// code may call it for a SIGHUP it received instead.
void note_reload_request();

// True when the process had a controlling terminal when listening started and has lost it since:
// the terminal was closed (a hang-up), rather than someone sending SIGHUP to ask for a reload.
// Async-signal-safe.
bool controlling_terminal_lost();

}  // namespace plectrel
