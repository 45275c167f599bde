#include "base/file_path.hpp"

#include <system_error>

namespace plectrel {

std::filesystem::path file_path(const std::string& utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::system_error&) {
    return std::filesystem::path(utf8);
  }
}

std::string utf8_path(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::system_error&) {
    return path.string();
  }
}

}  // namespace plectrel
