#pragma once
// Reading the keymap files again while the driver runs: when asked (SIGHUP on Linux), the same
// "-f" files, or the default keymap when none was named, are loaded into a fresh chord table
// with the messages of start-up, and the table is swapped in between two packets. The recognizer's
// state and the NUM latch live elsewhere and are kept. The keys and mouse buttons held down are
// released before the swap: a key held by the old keymap may mean something else in the new one,
// or nothing, and then no chord would ever let go of it.
//
// A reload is all or nothing: when any file cannot be opened or read whole, or any line is
// rejected, or the files bind nothing while the keymap in use binds something, the table in use
// stays whole. Each faulty line is told as "PATH:LINE: error: ...". A half-read keymap, or the
// default keymap standing in for a file that was renamed away, would leave a user whose only
// keyboard this is unable to type the fix.
//
// The driver types nothing while it reads the files, so a reload waits for them a short time
// only (a FIFO whose writer is not there, a pipe whose writer has gone): then it is not made.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "keymap/keymaps.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

// How long a reload waits for the files' bytes, all files together.
inline constexpr std::chrono::milliseconds kReloadWait{500};

// The reader of the files for a reload that waits for them at most `wait`, from its start.
using ReloadReader = std::function<KeymapFileReader(std::chrono::milliseconds wait)>;

struct KeymapSources {
  std::vector<std::string> paths;  // the "-f" paths, in order
  std::string default_path;
};

class KeymapReload final : public BetweenPackets {
 public:
  KeymapReload(ProcessEvents& requests, KeymapSources sources, const Keymaps& keymaps,
               LayoutQueries& layout, MessageSink messages, ReloadReader read)
      : requests_(requests),
        sources_(std::move(sources)),
        keymaps_(keymaps),
        layout_(layout),
        messages_(messages),
        read_(std::move(read)) {}

  void before_packet(PacketPump& pump) override;

 private:
  void reload(PacketPump& pump);

  ProcessEvents& requests_;
  KeymapSources sources_;
  const Keymaps& keymaps_;  // key names and modifier scan codes, kept from start-up
  LayoutQueries& layout_;
  MessageSink messages_;
  ReloadReader read_;
  std::unique_ptr<ChordTable> table_;  // the table loaded by the latest reload, once there is one
};

}  // namespace plectrel
