#include "chart/key_caption.hpp"

#include <string_view>

#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

struct Caption {
  std::int32_t virtual_key;
  std::string_view text;
};

constexpr Caption kCaptions[] = {
    {0x03, "Break"},      {0x08, "Backspace"},   {0x09, "Tab"},        {0x0D, "Enter"},
    {0x10, "Shift"},      {0x11, "Ctrl"},        {0x12, "Alt"},        {0x13, "Pause"},
    {0x14, "CapsLock"},   {0x1B, "Esc"},         {0x20, "Space"},      {0x21, "PgUp"},
    {0x22, "PgDn"},       {0x23, "End"},         {0x24, "Home"},       {0x25, "\u2190"},
    {0x26, "\u2191"},     {0x27, "\u2192"},      {0x28, "\u2193"},     {0x2C, "PrtScr"},
    {0x2D, "Insert"},     {0x2E, "Delete"},      {0x5B, "Win"},        {0x5C, "Win"},
    {0x5D, "Menu"},       {0x6A, "Num *"},       {0x6B, "Num +"},      {0x6C, "Num Enter"},
    {0x6D, "Num -"},      {0x6E, "Num ."},       {0x6F, "Num /"},      {0x90, "NumLock"},
    {0x91, "ScrollLock"}, {0xA1, "Right Shift"}, {0xA3, "Right Ctrl"}, {0xA5, "AltGr"},
    {0x0C, "Clear"},      {0x1C, "Convert"},     {0x1D, "NonConvert"}, {0x29, "Select"},
    {0x2A, "Print"},      {0x2B, "Execute"},     {0x2F, "Help"},       {0x5F, "Sleep"},
    {0xA0, "Left Shift"}, {0xA2, "Left Ctrl"},   {0xA4, "Left Alt"},   {0xA6, "Back"},
    {0xA7, "Forward"},    {0xA8, "Refresh"},     {0xA9, "Stop"},       {0xAA, "Search"},
    {0xAB, "Favorites"},  {0xAC, "Web Home"},    {0xAD, "Mute"},       {0xAE, "Volume -"},
    {0xAF, "Volume +"},   {0xB0, "Next track"},  {0xB1, "Prev track"}, {0xB2, "Stop media"},
    {0xB3, "Play/Pause"}, {0xB4, "Mail"},        {0xB5, "Media"},      {0xB6, "App 1"},
    {0xB7, "App 2"},      {0xFA, "Play"},        {0xFB, "Zoom"},
};

// The character a key types without Shift on the US layout, if any.
char unshifted_character(std::int32_t virtual_key) {
  if (virtual_key < 0 || virtual_key > 0xFF) return 0;
  return us_character_of({static_cast<std::uint8_t>(virtual_key), 0});
}

}  // namespace

std::string key_caption(std::int32_t virtual_key) {
  for (const Caption& caption : kCaptions) {
    if (caption.virtual_key == virtual_key) return std::string(caption.text);
  }
  // Appended: GCC 12 takes "F" + std::string for an overlapping copy (a false -Wrestrict).
  if (virtual_key >= 0x70 && virtual_key <= 0x87)
    return std::string("F").append(std::to_string(virtual_key - 0x6F));
  if (virtual_key >= 0x60 && virtual_key <= 0x69)
    return "Num " + std::to_string(virtual_key - 0x60);
  if (virtual_key >= 'A' && virtual_key <= 'Z')
    return std::string(1, static_cast<char>(virtual_key));
  if (char c = unshifted_character(virtual_key)) return std::string(1, c);
  return "key " + std::to_string(virtual_key);
}

}  // namespace plectrel
