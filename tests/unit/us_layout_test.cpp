// The built-in US layout must answer exactly what the layout's fact tables say, for every
// virtual key and every 8-bit character.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

// Each data line holds two hexadecimal fields. A file that cannot be opened is only recorded as a
// failed expectation and yields an empty map, so callers must assert the size before they compare.
// A repeated key overwrites the earlier one and shows up as a short count.
std::map<unsigned, unsigned> read_facts(const std::string& name) {
  std::ifstream in(std::string(PLECTREL_SOURCE_DIR) + "/tests/data/" + name);
  EXPECT_TRUE(in) << name;
  std::map<unsigned, unsigned> facts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, value;
    fields >> key >> value;
    facts[std::stoul(key, nullptr, 16)] = std::stoul(value, nullptr, 16);
  }
  return facts;
}

TEST(UsLayout, ScanCodeOfEveryVirtualKeyMatchesTheFacts) {
  const auto facts = read_facts("us-layout-vk-to-scan.tsv");
  ASSERT_EQ(facts.size(), 256u);
  for (const auto& [vk, scan] : facts) EXPECT_EQ(us_scan_code(vk), scan) << "vk " << vk;
  // 256 is one past the last virtual key, and must give 0, not a read beyond the table.
  EXPECT_EQ(us_scan_code(256), 0u);
}

TEST(UsLayout, VkKeyScanOfEveryCharacterMatchesTheFacts) {
  const auto facts = read_facts("us-layout-char-to-vk.tsv");
  ASSERT_EQ(facts.size(), 255u);
  for (const auto& [c, result] : facts) {
    // The cast lets a negative result meet the unsigned facts: -1 compares as 0xFFFF.
    EXPECT_EQ(static_cast<std::uint16_t>(us_vk_key_scan(static_cast<char>(c))), result)
        << "char " << c;
  }
  EXPECT_EQ(us_vk_key_scan('\0'), -1);
}

TEST(UsLayout, SpotChecks) {
  EXPECT_EQ(us_vk_key_scan('a'), 0x41);
  // The high byte is the shift state and the low byte the key: 0x141 is Shift (1) with key 0x41.
  EXPECT_EQ(us_vk_key_scan('A'), 0x141);
  EXPECT_EQ(us_scan_code(0x41), 0x1eu);
  EXPECT_EQ(us_scan_code(0x10), 0x2au);
}

}  // namespace
}  // namespace plectrel
