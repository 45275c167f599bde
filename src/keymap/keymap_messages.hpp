#pragma once
// The messages of the keymap parser, one per way a line can be rejected. Users of older keymaps
// know these texts, so they stay exactly as they are, the one without a blank after the comma
// included. "%d" stands for the line number, "%s" for the field, keyword or name shown.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/utf8.hpp"

namespace plectrel::keymap_messages {

inline constexpr std::string_view kThumbKeywordInvalid =
    "Error in config file, line %d: %s not a valid thumb button keyword\n";
inline constexpr std::string_view kThumbKeywordRepeated =
    "Error in config file, line %d: %s repeated in thumb field\n";
inline constexpr std::string_view kFingerFieldLength =
    "Error in config file, line %d: Finger field %s is invalid\n";
inline constexpr std::string_view kFingerFieldCharacter =
    "Error in config file,line %d: Finger field %s is invalid\n";
inline constexpr std::string_view kEqualSignMissing =
    "Error in config file, line %d: Equal sign Missing\n";
inline constexpr std::string_view kStringArgumentInvalid =
    "Error in config file, line %d: String argument invalid\n";
inline constexpr std::string_view kMissingClosingQuote =
    "Error in config file, line %d: Missing closing quote\n";
inline constexpr std::string_view kCharacterCannotBeTyped =
    "Error in config file, line %d: Character cannot be typed\n";
inline constexpr std::string_view kNumberArgumentInvalid =
    "Error in config file, line %d: Number argument invalid\n";
inline constexpr std::string_view kInvalidKeyword =
    "Error in config file, line %d: %s is an Invalid Keyword\n";
inline constexpr std::string_view kTooManyKeyEvents =
    "Error in config file, line %d: Too many key events\n";
inline constexpr std::string_view kLineTooLong =
    "Error in config file, line %d: Line too long, the rest of the file is not read\n";
inline constexpr std::string_view kFileTooLarge =
    "Error in config file, line %d: File larger than 64 MiB, the rest of the file is not read\n";
inline constexpr std::string_view kMessagesNotShown =
    "Error in config file, line %d: %s more faulty lines not shown (1000 are shown per file)\n";

// A character as a message shows it, "é (U+00E9)" (a control character by its number only,
// "U+0007"); a lone byte as "byte 0xE9".
std::string text_unit_name(const TextUnit& unit);

// The message `format` filled in with the line number and, where it has "%s", `shown` whole,
// however long it is; `explained` is the same fault in the words of --check (Error::detail).
Error keymap_error(std::string_view format, std::int64_t line_number, std::string_view shown = {},
                   std::string explained = {});

// `token` as the explanations quote it: "ENTR".
std::string quoted(std::string_view token);

// The explanations of --check, for the faults that need more than the token to say.
std::string explain_unknown_key_name(std::string_view token, std::string_view nearest);
std::string explain_after_item(std::string_view item, char found);

}  // namespace plectrel::keymap_messages
