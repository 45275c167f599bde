// Fuzz target: an arbitrary byte stream from the serial line, framed into packets and handled
// with a fixed keymap that holds every kind of binding. After every packet the driver's state
// and what it sent must obey the invariants in support/driver_invariants.hpp; any output event
// that is not a press or release of a known kind stops the run in CheckingInput. At the end the
// driver is stopped, which must leave no key and no button down and release nothing twice.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/checked_driver.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plectrel::fuzzing::RichKeymapSetup setup;
  plectrel::fuzzing::CheckedDriver driver(setup);
  for (std::size_t i = 0; i < size; ++i) driver.push(data[i]);
  driver.stop();
  return 0;
}
