/*
 * Opens an XKB library at run time and fills a table of function pointers from it, so callers
 * reach it only through that table. The table owns the library handle, so its pointers are valid
 * only as long as the handle lives. Loading is all or nothing: one unresolved function gives an
 * error instead of a partly filled table.
 */
#include "platform/linux/xkb_library.hpp"

#include <dlfcn.h>

namespace plectrel {
namespace {

// Reading dlerror() also clears it, so call this once per failure; the null check matters because
// a std::string cannot be built from null.
std::string loader_error_text() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "no reason given";
}

// Resolves one function into `function`; false (and dlerror() set) when the library lacks it.
template <class Function>
bool resolve(void* handle, const char* name, Function& function) {
  ::dlerror();  // a symbol's address may be null without an error: tell them apart
  void* address = ::dlsym(handle, name);
  if (address == nullptr) return false;
  // The cast takes its signature from the field passed in, so the compiler cannot catch a name
  // paired with the wrong field.
  function = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

// unique_ptr calls this only for a non-null handle, so a failed dlopen closes nothing.
void XkbLibrary::Unload::operator()(void* handle) const {
  ::dlclose(handle);
}

Result<XkbLibrary> load_xkb_library(const std::string& library_name) {
  const std::string failure = "cannot load " + library_name + " to read keyboard layouts: ";
  XkbLibrary xkb;
  // RTLD_NOW makes unresolved symbols fail here, not at a later call.
  xkb.handle.reset(::dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!xkb.handle) return Error{failure + loader_error_text()};
  void* handle = xkb.handle.get();
  const bool resolved =
      resolve(handle, "xkb_context_new", xkb.context_new) &&
      resolve(handle, "xkb_context_unref", xkb.context_unref) &&
      resolve(handle, "xkb_context_set_log_level", xkb.context_set_log_level) &&
      resolve(handle, "xkb_keymap_new_from_names", xkb.keymap_new_from_names) &&
      resolve(handle, "xkb_keymap_unref", xkb.keymap_unref) &&
      resolve(handle, "xkb_state_new", xkb.state_new) &&
      resolve(handle, "xkb_state_unref", xkb.state_unref) &&
      resolve(handle, "xkb_state_update_key", xkb.state_update_key) &&
      resolve(handle, "xkb_state_key_get_one_sym", xkb.state_key_get_one_sym) &&
      resolve(handle, "xkb_keysym_to_utf32", xkb.keysym_to_utf32) &&
      resolve(handle, "xkb_compose_table_new_from_locale", xkb.compose_table_new_from_locale) &&
      resolve(handle, "xkb_compose_table_unref", xkb.compose_table_unref) &&
      resolve(handle, "xkb_compose_state_new", xkb.compose_state_new) &&
      resolve(handle, "xkb_compose_state_unref", xkb.compose_state_unref) &&
      resolve(handle, "xkb_compose_state_reset", xkb.compose_state_reset) &&
      resolve(handle, "xkb_compose_state_feed", xkb.compose_state_feed) &&
      resolve(handle, "xkb_compose_state_get_status", xkb.compose_state_get_status) &&
      resolve(handle, "xkb_compose_state_get_utf8", xkb.compose_state_get_utf8);
  // The && chain stopped at the first failure, so dlerror() still describes that function; the
  // text is copied before the handle's destructor runs dlclose.
  if (!resolved) return Error{failure + loader_error_text()};
  return xkb;
}

}  // namespace plectrel
