#pragma once
// SIGHUP asks the driver to read its keymap files again, except when it comes because the
// driver's terminal was closed: then it ends the driver, as it always did.
namespace plectrel {

enum class SighupMeaning {
  Reload,      // someone asks for the keymaps to be read again
  EndProgram,  // the terminal was closed (or nobody listens for reload requests)
  Nothing,     // the terminal was closed, but the program was started to survive that (nohup)
};

// Takes a SIGHUP that has just come: notes the reload request it makes, if it makes one, and
// says what it meant. A hang-up is told from a request by the controlling terminal: the process
// had one when listening started and has lost it. Async-signal-safe, so that other signal code
// (which may take SIGHUP instead of the handler) can use it too.
SighupMeaning take_sighup();

}  // namespace plectrel
