#pragma once
// The key names a keymap may use (ENTER, F10, NUM_LOCK, LWIN, VOLUME_UP, ...) with their
// virtual-key codes, and the scan code of each, asked of the layout once at start-up, in row
// order. The list of names is the one source of the parser, of --list-keys, of the key-name
// table in docs/keymap.md and of the hints for names users try (SUPER: "LWIN").
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/layout_queries.hpp"

namespace plectrel {

// A key name, its virtual-key code, and the Windows name of that code ("VK_BACK").
struct KeyName {
  std::string_view name;
  std::int32_t key_code;
  std::string_view windows_name;
};

// Every key name, in row order: the 64 names older keymaps know, then R_SHIFT and R_CONTROL,
// then the rest. New names come only at the end, so no older row changes its place.
std::span<const KeyName> key_names();

// The key name meant by a name users try for it (SUPER, WIN: "LWIN"; MENU: "APPS"; ESC:
// "ESCAPE"), or empty.
std::string_view key_name_for_alias(std::string_view token);

struct KeyNameRow {
  std::string_view name;
  std::int32_t key_code = 0;
  std::int32_t scan_code = 0;
};

class KeyNameTable {
 public:
  // Fills the scan codes with MapVirtualKeyA of each row's key code, in row order.
  explicit KeyNameTable(LayoutQueries& layout);

  // The first row whose name equals `token` exactly (case-sensitive), or nullptr.
  const KeyNameRow* lookup_key_name(std::string_view token) const;

  std::span<const KeyNameRow> rows() const { return rows_; }

 private:
  std::vector<KeyNameRow> rows_;
};

}  // namespace plectrel
