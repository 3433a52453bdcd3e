// The keys the answer editor takes. A key with a value 0..255 is a byte of
// that code, with the meaning the editor gives it: the named keys below
// (each the code a stream byte has for it), and every other code types its
// character into the line. Keys decoded from a terminal are mapped onto
// these codes; the values above 255 carry what no byte can say.
#pragma once

#include <cstdint>

namespace korvale {

enum class Key : std::uint16_t {
  word_left = 2,
  ctrl_c = 3,
  erase_to_end = 5,
  word_right = 6,
  bell = 7,
  backspace = 8,
  tab = 9,
  line_feed = 10,
  home = 11,
  ctrl_home = 12,
  enter = 13,
  end = 14,
  insert = 18,
  ctrl_t = 20,
  erase_line = 21,
  escape = 27,
  right = 28,
  left = 29,
  up = 30,
  down = 31,
  delete_key = 127,
  // Types the character whose code is the low byte into the line, whatever
  // that code's own meaning (a glyph such as the house for 127 typed at a
  // terminal): typed_base + code.
  typed_base = 0x100,
  // A key that does nothing: the function keys, and every key outside the
  // table.
  ignored = 0x200,
};

namespace key {

// The key a byte's code stands for.
constexpr Key of_byte(unsigned char code) {
  return static_cast<Key>(code);
}
constexpr bool is_byte(Key k) {
  return static_cast<unsigned>(k) <= 0xFF;
}
// The key that types `code` whatever the code's own meaning.
constexpr Key typed(unsigned char code) {
  return static_cast<Key>(static_cast<unsigned>(Key::typed_base) | code);
}
constexpr bool is_typed(Key k) {
  const unsigned value = static_cast<unsigned>(k);
  const unsigned base = static_cast<unsigned>(Key::typed_base);
  return value >= base && value < base + 0x100;
}
// The code a byte key stands for, or the code a typed key types.
constexpr unsigned char code_of(Key k) {
  return static_cast<unsigned char>(static_cast<unsigned>(k) & 0xFF);
}

}  // namespace key
}  // namespace korvale
