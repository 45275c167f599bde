#include "output/text_output.hpp"

#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;

}  // namespace

void TextOutput::keybd_event(std::uint8_t virtual_key, std::uint8_t /*scan_code*/,
                             std::uint32_t flags) {
  const auto typed = typing_.key_event(virtual_key, flags);
  if (!typed || virtual_key == win32::VK_CAPITAL) return;
  if (typed->control || typed->alt) {
    print(std::string("<") + (typed->control ? "CONTROL+" : "") + (typed->alt ? "ALT+" : "") +
          typed->name + ">");
    return;
  }
  if (virtual_key == kEnter) {
    out_ << '\n' << std::flush;
    line_.clear();
    return;
  }
  if (virtual_key == kBackspace) {
    erase_last();
    return;
  }
  if (typed->kind == TypedKind::Character) {
    print(std::string(1, typed->character));
    return;
  }
  print("<" + typed->name + ">");
}

void TextOutput::print(const std::string& text) {
  out_ << text << std::flush;
  line_.push_back(text.size());
}

void TextOutput::erase_last() {
  if (line_.empty()) return;
  const std::size_t width = line_.back();
  line_.pop_back();
  out_ << std::string(width, '\b') << std::string(width, ' ') << std::string(width, '\b')
       << std::flush;
}

}  // namespace plectrel
