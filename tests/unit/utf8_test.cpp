// Keymap text as UTF-8: well-formed sequences are one character each, every other byte stands
// alone, and decoding always moves on, so no input can stall or skip text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"

namespace plectrel {
namespace {

using Kind = TextUnit::Kind;

// Splits the whole text by repeated decoding. The loop ends only because each unit reports a
// length of at least 1; a decoder that returned 0 would hang the test here rather than fail it.
std::vector<TextUnit> decode_all(std::string_view text) {
  std::vector<TextUnit> units;
  while (!text.empty()) {
    const TextUnit unit = decode_text_unit(text);
    units.push_back(unit);
    text.remove_prefix(unit.length);
  }
  return units;
}

struct GoodForm {
  const char* bytes;
  char32_t code_point;
};

TEST(Utf8, WellFormedSequencesAreOneCharacter) {
  const GoodForm cases[] = {
      {"a", U'a'},
      {"\x7f", 0x7F},
      {"\xc2\x80", 0x80},        // smallest two-byte form
      {"\xc3\xa9", 0xE9},        // é
      {"\xdf\xbf", 0x7FF},       // largest two-byte form
      {"\xe0\xa0\x80", 0x800},   // smallest three-byte form
      {"\xe2\x82\xac", 0x20AC},  // €
      {"\xed\x9f\xbf", 0xD7FF},  // just below the surrogates
      {"\xee\x80\x80", 0xE000},  // just above them
      {"\xef\xbf\xbf", 0xFFFF},  // largest three-byte form
      {"\xf0\x90\x80\x80", 0x10000},
      {"\xf0\x9f\x98\x80", 0x1F600},  // an emoji
      {"\xf4\x8f\xbf\xbf", 0x10FFFF},
  };
  for (const GoodForm& c : cases) {
    const std::string bytes = c.bytes;
    // Comparing the whole vector also proves that nothing is left over. For "\xe2\x82\xac" the
    // payload bits 0x2, 0x02 and 0x2C join as 0x2000 + 0x80 + 0x2C = 0x20AC, one unit of length 3.
    EXPECT_EQ(decode_all(bytes),
              (std::vector<TextUnit>{{Kind::Character, c.code_point, bytes.size()}}))
        << bytes;
    EXPECT_EQ(utf8_encode(c.code_point), bytes);
  }
}

TEST(Utf8, TheNulByteIsAnAsciiCharacter) {
  // The explicit length is needed: a string_view built from the bare literal would stop at the NUL
  // and be empty.
  EXPECT_EQ(decode_text_unit(std::string_view("\0", 1)), (TextUnit{Kind::Character, 0, 1}));
}

struct BadForm {
  const char* name;
  std::string bytes;
  std::vector<TextUnit> units;
};

// Taking an unsigned char keeps bytes from 0x80 up positive, so 0xE9 is expected as 233 and not as
// a sign-extended value.
TextUnit lone(unsigned char byte) {
  return {Kind::LoneByte, byte, 1};
}
// The default length suits ASCII; a longer sequence must pass its byte count, as é does with 2.
TextUnit character(char32_t c, std::size_t length = 1) {
  return {Kind::Character, c, length};
}

// The overlong and out-of-range rows have correct lead and continuation bits, so only a check of
// the value can reject them: "\xe0\x9f\xbf" would give 0x7FF, which fits two bytes, and
// "\xf4\x90\x80\x80" would give 0x110000.
TEST(Utf8, EveryByteOfAMalformedSequenceStandsAlone) {
  const BadForm cases[] = {
      {"Latin-1 e acute", "\xe9", {lone(0xE9)}},
      {"Latin-1 word",
       "caf\xe9!",
       {character('c'), character('a'), character('f'), lone(0xE9), character('!')}},
      {"stray continuation", "\x80", {lone(0x80)}},
      {"overlong NUL", "\xc0\x80", {lone(0xC0), lone(0x80)}},
      {"overlong slash", "\xc1\xaf", {lone(0xC1), lone(0xAF)}},
      {"overlong three-byte", "\xe0\x9f\xbf", {lone(0xE0), lone(0x9F), lone(0xBF)}},
      {"overlong four-byte", "\xf0\x8f\xbf\xbf", {lone(0xF0), lone(0x8F), lone(0xBF), lone(0xBF)}},
      {"high surrogate", "\xed\xa0\x80", {lone(0xED), lone(0xA0), lone(0x80)}},
      {"low surrogate", "\xed\xbf\xbf", {lone(0xED), lone(0xBF), lone(0xBF)}},
      {"above U+10FFFF", "\xf4\x90\x80\x80", {lone(0xF4), lone(0x90), lone(0x80), lone(0x80)}},
      {"five-byte lead",
       "\xf8\x88\x80\x80\x80",
       {lone(0xF8), lone(0x88), lone(0x80), lone(0x80), lone(0x80)}},
      {"0xFF", "\xff", {lone(0xFF)}},
      {"truncated at the end", "\xe2\x82", {lone(0xE2), lone(0x82)}},
      {"cut by ASCII", "\xe2\x82\x22", {lone(0xE2), lone(0x82), character('"')}},
      {"lead before a good sequence", "\xc3\xc3\xa9", {lone(0xC3), character(0xE9, 2)}},
  };
  for (const BadForm& c : cases) EXPECT_EQ(decode_all(c.bytes), c.units) << c.name;
}

// The values are the first and last surrogate and the first number past 0x10FFFF; an empty string
// is how the encoder refuses.
TEST(Utf8, NothingEncodesSurrogatesOrValuesBeyondUnicode) {
  EXPECT_EQ(utf8_encode(0xD800), "");
  EXPECT_EQ(utf8_encode(0xDFFF), "");
  EXPECT_EQ(utf8_encode(0x110000), "");
}

}  // namespace
}  // namespace plectrel
