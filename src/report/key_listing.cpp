/*
 * Prints a header and then one row per key name, asking the output about each code to fill the
 * last column.
 */
#include "report/key_listing.hpp"

#include <cstdio>

#include "keymap/key_name_table.hpp"

namespace plectrel {

void print_key_names(LayoutQueries& output, std::ostream& out) {
  char line[96];
  std::snprintf(line, sizeof line, "%-20s %-5s %-23s %s\n", "NAME", "CODE", "WINDOWS KEY",
                "SENT HERE");
  out << line;
  for (const KeyName& key : key_names()) {
    const bool sent = output.can_send_key(static_cast<std::uint8_t>(key.key_code));
    // The precision passed for each name limits how much is read, so the names need no terminating
    // zero.
    std::snprintf(line, sizeof line, "%-20.*s 0x%02X  %-23.*s %s\n",
                  static_cast<int>(key.name.size()), key.name.data(),
                  static_cast<unsigned>(key.key_code), static_cast<int>(key.windows_name.size()),
                  key.windows_name.data(), sent ? "yes" : "no");
    out << line;
  }
}

}  // namespace plectrel
