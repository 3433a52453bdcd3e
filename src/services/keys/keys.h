// The keys a terminal or a stream gives the answer editor, by name: which key
// was pressed, never what it does (that is the editor's, line_editor.h). A
// key with a value 0..255 is the byte of that code: the keys named below are
// the codes a stream byte has for them (Ctrl-Left is also Ctrl-B, code 2),
// and every other code is the key of its character. The values above 255
// are the keys no byte stands for.
#pragma once

#include <cstdint>

namespace korvale {

enum class Key : std::uint16_t {
  ctrl_left = 2,  // also Ctrl-B
  ctrl_c = 3,
  ctrl_end = 5,    // also Ctrl-E
  ctrl_right = 6,  // also Ctrl-F
  ctrl_g = 7,
  backspace = 8,
  tab = 9,
  ctrl_enter = 10,  // the line feed
  home = 11,        // also Ctrl-K
  ctrl_home = 12,   // also Ctrl-L
  enter = 13,
  end = 14,     // also Ctrl-N
  insert = 18,  // also Ctrl-R
  ctrl_t = 20,
  ctrl_u = 21,
  escape = 27,
  right = 28,
  left = 29,
  up = 30,
  down = 31,
  delete_key = 127,
  // The key of the character whose code is the low byte, whatever that
  // code's own key (a glyph such as the house for 127 typed at a terminal):
  // typed_base + code.
  typed_base = 0x100,
  // The keys no byte stands for.
  page_up = 0x200,
  page_down,
  ctrl_page_up,
  ctrl_page_down,
  shift_tab,
  ctrl_2,                 // also Ctrl-Space
  function_key,           // F1 to F12 alone
  modified_function_key,  // a function key with Shift, Ctrl or Alt, or past F12
  alt_letter_or_digit,
  other,  // any key not named here (Ctrl-Up, Alt-Left, the keypad's middle)
  none,   // no key: a wait for one was cut short
};

namespace key {

// The key a byte's code stands for.
constexpr Key of_byte(unsigned char code) {
  return static_cast<Key>(code);
}
constexpr bool is_byte(Key k) {
  return static_cast<unsigned>(k) <= 0xFF;
}
// The key of the character `code`, whatever the code's own key.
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
