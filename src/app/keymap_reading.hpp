#pragma once
// How the running driver reads its keymap files: through the system's reader of whole files,
// whose waits end on a stop request, so that a FIFO named by "-f" with nobody at its other end
// neither keeps a stop from ending the driver at start nor freezes it at a reload.
#include <chrono>
#include <functional>
#include <string>

#include "keymap/keymap_loader.hpp"
#include "platform/file_reading.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

// Waits for the bytes as long as it takes (start-up): `waiting` is told the path of a file whose
// bytes do not come at once, before the wait.
KeymapFileReader waiting_keymap_reader(const WholeFileReader& read, ProcessEvents& events,
                                       std::function<void(const std::string& path)> waiting);

// Gives up on the files' bytes `wait` after it is made (a reload, whose files are all read
// within that time): the file is then not read whole.
KeymapFileReader bounded_keymap_reader(const WholeFileReader& read, ProcessEvents& events,
                                       std::chrono::milliseconds wait);

}  // namespace plectrel
