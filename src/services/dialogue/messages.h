// The message table: every text the console services write on their own
// behalf, under 16-bit keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvale {

namespace message_key {
inline constexpr std::uint16_t error_base = 0x1000;  // + error number
inline constexpr std::uint16_t unprintable_error = 0x10FF;
inline constexpr std::uint16_t redo_from_start = 0x8000;
inline constexpr std::uint16_t hit_any_key = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t at_address = 0x800C;
inline constexpr std::uint16_t break_text = 0x800D;
inline constexpr std::uint16_t out_of_memory = 0x9802;
inline constexpr std::uint16_t platform_base = 0x9A00;  // + n
inline constexpr std::uint16_t platform_heading = 0x9AFF;
}  // namespace message_key

// The 8-character name of the game's code unit.
inline constexpr std::string_view module_name = "KORVA   ";

// The text under `key`; found is false when the table has no entry.
struct MessageLookup {
  bool found = false;
  std::string_view text;
};
MessageLookup find_message(std::uint16_t key);

// The text to write for an error number (1..255, looked up under
// 0x1000 + code) or a message key (any other code, looked up under itself);
// "Unprintable error" when there is no entry. Line ends inside a text are
// written as '\n' and become the console's line end.
std::string_view error_text(int code);

}  // namespace korvale
