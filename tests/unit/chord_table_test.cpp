// The chord table tells an empty slot from a slot holding an empty binding, and a new binding
// replaces the old one in its slot only.
#include <gtest/gtest.h>

#include "keymap/chord_table.hpp"

namespace plectrel {
namespace {

TEST(ChordTable, StartsEmptyInEverySlot) {
  const ChordTable table;
  EXPECT_EQ(table.bound_count(), 0);
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    ASSERT_EQ(table.lookup(code), nullptr) << code;
  }
}

TEST(ChordTable, AnEmptyBindingIsFoundAndALaterOneReplacesIt) {
  ChordTable table;
  table.store(0x004, Binding{});
  ASSERT_NE(table.lookup(0x004), nullptr);
  EXPECT_TRUE(table.lookup(0x004)->events.empty());

  const Binding enter{{key_press(0x0D, 0x1C), key_release(0x0D, 0x1C)}};
  table.store(0x004, enter);
  table.store(kMaxChordCode, enter);
  table.store(0, Binding{});
  EXPECT_EQ(*table.lookup(0x004), enter);
  EXPECT_EQ(*table.lookup(kMaxChordCode), enter);
  EXPECT_EQ(table.lookup(0x005), nullptr);
  EXPECT_EQ(table.bound_count(), 3);
}

}  // namespace
}  // namespace plectrel
