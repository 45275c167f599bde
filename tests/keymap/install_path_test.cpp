// The default keymap is installed into the folder the driver reads it from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/platform.hpp"

namespace plectrel {
namespace {

// Windows paths compare without regard to case or the kind of slash.
std::string comparable(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
  return path;
}

TEST(DefaultKeymapInstall, GoesWhereTheDriverLooksForIt) {
  EXPECT_EQ(comparable(default_keymap_path()),
            comparable(std::string(PLECTREL_DEFAULT_KEYMAP_DIR) + "/plec_defaults.ini"));
}

}  // namespace
}  // namespace plectrel
