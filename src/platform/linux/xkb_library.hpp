#pragma once
// libxkbcommon, loaded when a layout is compiled rather than at every start: most systems the
// driver starts on at boot name no layout (or the US one), and a library linked in is mapped
// and relocated before main on each start, layout or not. The functions the layout inversion
// uses, resolved once; the library stays loaded while the XkbLibrary lives.
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "base/result.hpp"

namespace plectrel {

inline constexpr const char* kXkbLibraryName = "libxkbcommon.so.0";

struct XkbLibrary {
  struct Unload {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Unload> handle;

  decltype(&xkb_context_new) context_new = nullptr;
  decltype(&xkb_context_unref) context_unref = nullptr;
  decltype(&xkb_context_set_log_level) context_set_log_level = nullptr;
  decltype(&xkb_keymap_new_from_names) keymap_new_from_names = nullptr;
  decltype(&xkb_keymap_unref) keymap_unref = nullptr;
  decltype(&xkb_state_new) state_new = nullptr;
  decltype(&xkb_state_unref) state_unref = nullptr;
  decltype(&xkb_state_update_key) state_update_key = nullptr;
  decltype(&xkb_state_key_get_one_sym) state_key_get_one_sym = nullptr;
  decltype(&xkb_keysym_to_utf32) keysym_to_utf32 = nullptr;
  decltype(&xkb_compose_table_new_from_locale) compose_table_new_from_locale = nullptr;
  decltype(&xkb_compose_table_unref) compose_table_unref = nullptr;
  decltype(&xkb_compose_state_new) compose_state_new = nullptr;
  decltype(&xkb_compose_state_unref) compose_state_unref = nullptr;
  decltype(&xkb_compose_state_reset) compose_state_reset = nullptr;
  decltype(&xkb_compose_state_feed) compose_state_feed = nullptr;
  decltype(&xkb_compose_state_get_status) compose_state_get_status = nullptr;
  decltype(&xkb_compose_state_get_utf8) compose_state_get_utf8 = nullptr;
};

// Loads `library_name` and resolves every function above; an error names the library and says
// what the dynamic loader said (the library missing, a function it lacks).
Result<XkbLibrary> load_xkb_library(const std::string& library_name = kXkbLibraryName);

}  // namespace plectrel
