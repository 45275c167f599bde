#include "platform/linux/layout_choice.hpp"

#include <cstdlib>

#include "platform/linux/keyboard_settings.hpp"

namespace plectrel {

std::string compose_locale_of_environment() {
  constexpr const char* kUtf8Default = "en_US.UTF-8";
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string locale = value;
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return kUtf8Default;
    return locale;
  }
  return kUtf8Default;
}

Result<LayoutChoice> choose_keyboard_layout(const SystemInputOptions& options,
                                            const std::string& xkb_library_name) {
  const std::string locale = options.compose_locale.value_or(compose_locale_of_environment());
  if (!options.layout.empty()) {
    auto layout = xkb_keyboard_layout(options.layout, locale, xkb_library_name);
    if (!layout) return layout.error();
    return LayoutChoice{std::move(layout.value()), options.layout + " (from --layout)"};
  }
  const std::string path = options.keyboard_settings_path.value_or(kKeyboardSettingsPath);
  const auto named = layout_from_keyboard_settings(path);
  if (!named) {
    return LayoutChoice{us_keyboard_layout(), "us (" + path + " names none; the default)"};
  }
  const Result<XkbLibrary> xkb = load_xkb_library(xkb_library_name);
  if (!xkb) {
    return LayoutChoice{
        us_keyboard_layout(),
        "us (" + *named + " from " + path + " is not available: " + xkb.error().message + ")"};
  }
  auto layout = xkb_keyboard_layout(xkb.value(), *named, locale);
  if (!layout) {
    return LayoutChoice{us_keyboard_layout(),
                        "us (" + *named + " from " + path + " is not a known XKB layout)"};
  }
  return LayoutChoice{std::move(layout.value()), *named + " (from " + path + ")"};
}

}  // namespace plectrel
