#pragma once
// The key names a keymap may use (ENTER, F10, NUM_LOCK, ...) with their virtual-key codes, and
// the scan code of each, asked of the layout once at start-up, in row order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input_services.hpp"

namespace plectrel {

struct KeyNameRow {
  std::string_view name;
  std::int32_t key_code = 0;
  std::int32_t scan_code = 0;
};

class KeyNameTable {
 public:
  // Fills the scan codes with MapVirtualKeyA of each row's key code, in row order.
  explicit KeyNameTable(InputServices& input);

  // The first row whose name equals `token` exactly (case-sensitive), or nullptr.
  const KeyNameRow* lookup_key_name(std::string_view token) const;

  std::span<const KeyNameRow> rows() const { return rows_; }

 private:
  std::vector<KeyNameRow> rows_;
};

}  // namespace plectrel
