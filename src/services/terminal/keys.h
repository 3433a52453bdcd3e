// Key values as the line reader takes them. 0..255 is a byte with the meaning
// the answer editor's table gives its code (13 Enter, 8 Backspace, 127 Delete,
// 29 Left, 28 Right, 11 Home, 14 End, 2 Ctrl-Left, 6 Ctrl-Right, 5 Ctrl-End,
// 27 and 21 erase, 18 Insert, 9 Tab, 3 break, 10 nothing, 30/31/7/12 beep,
// other codes typed). Keys decoded from a terminal are mapped onto these codes;
// the values above 255 carry what no byte can say.
#pragma once

namespace korvale::key {

inline constexpr int enter = 13;
inline constexpr int backspace = 8;
inline constexpr int delete_key = 127;
inline constexpr int left = 29;
inline constexpr int right = 28;
inline constexpr int home = 11;
inline constexpr int end = 14;
inline constexpr int word_left = 2;
inline constexpr int word_right = 6;
inline constexpr int erase_to_end = 5;
inline constexpr int escape = 27;
inline constexpr int erase_line = 21;
inline constexpr int insert = 18;
inline constexpr int tab = 9;
inline constexpr int ctrl_c = 3;
inline constexpr int line_feed = 10;
inline constexpr int up = 30;
inline constexpr int down = 31;
inline constexpr int bell = 7;
inline constexpr int ctrl_home = 12;
inline constexpr int ctrl_t = 20;

// Types the character `code` into the line whatever the code's own meaning
// (a glyph such as the house for 127 typed at a terminal).
inline constexpr int typed_base = 0x100;
constexpr int typed(unsigned char code) {
  return typed_base | code;
}
constexpr bool is_typed(int k) {
  return k >= typed_base && k < typed_base + 256;
}

// A key that does nothing: the function keys, and every key outside the table.
inline constexpr int ignored = 0x200;

}  // namespace korvale::key
