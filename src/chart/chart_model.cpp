#include "chart/chart_model.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

constexpr ChordCode kLayerThumbs = kThumbNum | kThumbFunc;
constexpr ChordCode kModifierThumbs = kThumbShift | kThumbCtrl | kThumbAlt;
constexpr std::array<ChordCode, 4> kLayerOrder{0, kThumbNum, kThumbFunc, kThumbNum | kThumbFunc};
constexpr std::int32_t kNumLockKey = 0x90;

int finger_count(ChordCode code) {
  int count = 0;
  for (int finger = 0; finger < 4; ++finger) {
    if (finger_button(code, finger) != FingerButton::None) ++count;
  }
  return count;
}

std::string layer_title(ChordCode thumbs) {
  switch (thumbs) {
    case 0:
      return "No thumb button";
    case kThumbNum:
      return "NUM thumb";
    case kThumbFunc:
      return "FUNC thumb";
    default:
      return "NUM + FUNC thumbs";
  }
}

std::string plain_heading(int fingers, ChordCode thumbs) {
  if (fingers == 0) return thumbs == 0 ? "No button (never typed)" : "Thumb alone";
  if (fingers == 1) return "1 finger button";
  return std::to_string(fingers) + " finger buttons";
}

std::string modifier_heading(ChordCode modifiers) {
  return "With " + thumb_field(modifiers) + ", bound on their own";
}

bool by_buttons(ChordCode a, ChordCode b) {
  const int fingers_a = finger_count(a), fingers_b = finger_count(b);
  return fingers_a != fingers_b ? fingers_a < fingers_b : a < b;
}

class ModelBuilder {
 public:
  explicit ModelBuilder(const ChordTable& table) : table_(table) {}

  ChartModel build() {
    ChartModel model;
    for (ChordCode thumbs : kLayerOrder) {
      ChartLayer layer = build_layer(thumbs);
      if (layer.chord_count > 0) model.layers.push_back(std::move(layer));
    }
    model.fallback_note = fallback_note();
    model.latch_note = latch_note();
    return model;
  }

 private:
  ChartLayer build_layer(ChordCode thumbs) {
    ChartLayer layer;
    layer.thumbs = thumbs;
    layer.title = layer_title(thumbs);
    std::map<int, std::vector<ChordCode>> plain;  // by number of finger buttons
    std::map<ChordCode, std::vector<ChordCode>> modified;
    for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
      if ((code & kLayerThumbs) != thumbs || table_.lookup(code) == nullptr) continue;
      ++layer.chord_count;
      if ((code & kModifierThumbs) == 0) {
        plain[finger_count(code)].push_back(code);
      } else {
        modified[code & kModifierThumbs].push_back(code);
      }
    }
    for (auto& [fingers, codes] : plain) {
      layer.sections.push_back(section(plain_heading(fingers, thumbs), codes));
    }
    for (auto& [modifiers, codes] : modified) {
      std::sort(codes.begin(), codes.end(), by_buttons);
      layer.sections.push_back(section(modifier_heading(modifiers), codes));
    }
    return layer;
  }

  ChartSection section(std::string heading, const std::vector<ChordCode>& codes) {
    ChartSection section{std::move(heading), {}};
    for (ChordCode code : codes) section.entries.push_back({code, label_of(code)});
    return section;
  }

  ChordLabel label_of(ChordCode code) const {
    const Binding& binding = *table_.lookup(code);
    return chord_label(binding);
  }

  // A lower-case letter typed by a chord without thumbs whose SHIFT variant has no binding of
  // its own, to show the fallback with.
  std::string fallback_example() const {
    std::vector<ChordCode> codes;
    for (ChordCode code = 1; code <= kFingerBits; ++code) codes.push_back(code);
    std::sort(codes.begin(), codes.end(), by_buttons);
    for (ChordCode code : codes) {
      if (table_.lookup(code) == nullptr || table_.lookup(code | kThumbShift) != nullptr) continue;
      const ChordLabel label = label_of(code);
      if (label.text.size() == 1 && label.text[0] >= 'a' && label.text[0] <= 'z') {
        const char capital = static_cast<char>(label.text[0] - 'a' + 'A');
        return " (" + chord_notation(code | kThumbShift) + " types " + capital + ")";
      }
    }
    return "";
  }

  std::string fallback_note() const {
    return "Not listed: SHIFT, CTRL or ALT with a chord that has no binding of its own types the "
           "fingers' no-thumb binding with Shift, Ctrl or Alt held" +
           fallback_example() + ".";
  }

  std::string latch_note() const {
    for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
      const Binding* binding = table_.lookup(code);
      if (binding == nullptr || binding->events.empty()) continue;
      const KeyEvent& first = binding->events.front();
      if (first.is_release() || first.virtual_key != kNumLockKey) continue;
      return "NUM latch: " + chord_notation(code) +
             " turns it on and off; while it is on, every chord types as if the NUM thumb were "
             "held, and so does the fallback.";
    }
    return "";
  }

  const ChordTable& table_;
};

}  // namespace

ChartModel make_chart_model(const ChordTable& table) {
  return ModelBuilder(table).build();
}

}  // namespace plectrel
