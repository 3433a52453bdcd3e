#include "services/keys/key_table.h"

#include <cstddef>
#include <iterator>

namespace korvale {

namespace {

// The keys a sequence can name, before their modifiers are applied.
enum class Named {
  up,
  down,
  left,
  right,
  home,
  end,
  insert,
  delete_key,
  page_up,
  page_down,
  begin,  // the keypad's middle key
  function,
  back_tab,
};

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta. A missing parameter is none.
constexpr int shift_bit = 1;
constexpr int alt_bits = 2 | 8;
constexpr int ctrl_bit = 4;

int modifier_bits(int param) {
  return param > 1 ? param - 1 : 0;
}

// The key each named key is alone and with Ctrl: one row a name, in the
// order of Named, up to the keypad's middle; Key::other where keys.h names
// no such key.
struct NamedKey {
  Key alone;
  Key with_ctrl;
};
constexpr NamedKey named_keys[] = {
    {Key::up, Key::other},                  // up
    {Key::down, Key::other},                // down
    {Key::left, Key::ctrl_left},            // left
    {Key::right, Key::ctrl_right},          // right
    {Key::home, Key::ctrl_home},            // home
    {Key::end, Key::ctrl_end},              // end
    {Key::insert, Key::other},              // insert
    {Key::delete_key, Key::other},          // delete_key
    {Key::page_up, Key::ctrl_page_up},      // page_up
    {Key::page_down, Key::ctrl_page_down},  // page_down
    {Key::other, Key::other},               // begin
};
static_assert(std::size(named_keys) == static_cast<std::size_t>(Named::begin) + 1);

// The key that `named` is with its modifiers. Shift is part of the name only
// of Tab and the function keys; Alt makes any other named key one not named
// in keys.h; Ctrl names the Ctrl keys there, and any other with Ctrl is not
// named either. `number` 13 and up are Shift-F3 onwards on the terminals
// that number them so.
Key key_for(Named named, int modifiers, int number = 0) {
  if (named == Named::function) {
    return modifiers != 0 || number >= 13 ? Key::modified_function_key : Key::function_key;
  }
  if (named == Named::back_tab) return Key::shift_tab;
  if ((modifiers & alt_bits) != 0) return Key::other;
  const NamedKey& row = named_keys[static_cast<std::size_t>(named)];
  return (modifiers & ctrl_bit) != 0 ? row.with_ctrl : row.alone;
}

// The keys CSI n ~ numbers (also with rxvt's ^ $ @ finals).
std::optional<Key> tilde_key(int number, int modifiers) {
  switch (number) {
    case 1:  // tmux, screen, the Linux console
    case 7:  // rxvt
      return key_for(Named::home, modifiers);
    case 2:
      return key_for(Named::insert, modifiers);
    case 3:
      return key_for(Named::delete_key, modifiers);
    case 4:
    case 8:
      return key_for(Named::end, modifiers);
    case 5:
      return key_for(Named::page_up, modifiers);
    case 6:
      return key_for(Named::page_down, modifiers);
    default:
      break;
  }
  // F1..F5 at 11..15, F6..F10 at 17..21, F11..F20 at 23..26, 28, 29, 31..34.
  constexpr int function_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                    23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 20; ++i) {
    if (function_codes[i] == number) return key_for(Named::function, modifiers, i + 1);
  }
  return std::nullopt;
}

// The key of a letter final: A..D arrows, H Home, F End, E and G the
// keypad's middle, P..S F1..F4, Z Shift-Tab; rxvt's a..d (Shift arrows after
// CSI, Ctrl arrows after SS3); after SS3 the keypad in application mode.
std::optional<Key> letter_key(char introducer, char final_byte, int modifiers) {
  switch (final_byte) {
    case 'A':
      return key_for(Named::up, modifiers);
    case 'B':
      return key_for(Named::down, modifiers);
    case 'C':
      return key_for(Named::right, modifiers);
    case 'D':
      return key_for(Named::left, modifiers);
    case 'H':
      return key_for(Named::home, modifiers);
    case 'F':
      return key_for(Named::end, modifiers);
    case 'E':
    case 'G':
      return key_for(Named::begin, modifiers);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return key_for(Named::function, modifiers, final_byte - 'P' + 1);
    case 'Z':
      return key_for(Named::back_tab, modifiers);
    case 'a':
    case 'b':
    case 'c':
    case 'd': {
      const int bits = modifiers | (introducer == 'O' ? ctrl_bit : shift_bit);
      constexpr Named arrows[] = {Named::up, Named::down, Named::right, Named::left};
      return key_for(arrows[final_byte - 'a'], bits);
    }
    default:
      break;
  }
  if (introducer == 'O') {
    if (final_byte == 'M') return Key::enter;
    if (final_byte == 'X') return key::of_byte('=');
    // j..y: * + , - . / 0..9
    if (final_byte >= 'j' && final_byte <= 'y') {
      return key::of_byte(static_cast<unsigned char>("*+,-./0123456789"[final_byte - 'j']));
    }
  }
  return std::nullopt;
}

}  // namespace

Key plain_byte_key(unsigned char byte) {
  switch (byte) {
    case 0:
      return Key::ctrl_2;
    case 8:
    case 127:  // the Backspace key sends one or the other
      return Key::backspace;
    default:
      return key::of_byte(byte);
  }
}

Key alt_key(unsigned char byte) {
  const bool letter_or_digit =
      (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
  return letter_or_digit ? Key::alt_letter_or_digit : Key::other;
}

std::optional<Key> sequence_key(char introducer, std::span<const int> params, char final_byte) {
  const int first = !params.empty() ? params[0] : 0;
  const int second = params.size() > 1 ? params[1] : 0;
  switch (final_byte) {
    case '~':
      return tilde_key(first, modifier_bits(second));
    case '^':  // rxvt: Ctrl
      return tilde_key(first, ctrl_bit | modifier_bits(second));
    case '$':  // rxvt: Shift
      return tilde_key(first, shift_bit | modifier_bits(second));
    case '@':  // rxvt: Ctrl and Shift
      return tilde_key(first, ctrl_bit | shift_bit | modifier_bits(second));
    default:
      break;
  }
  // CSI 1;5D; old xterm's SS3 5D has the modifier as its only parameter.
  const int modifier = introducer == 'O' && !params.empty() ? params.back() : second;
  return letter_key(introducer, final_byte, modifier_bits(modifier));
}

std::optional<Key> linux_function_key(char final_byte) {
  if (final_byte < 'A' || final_byte > 'E') return std::nullopt;
  return key_for(Named::function, 0, final_byte - 'A' + 1);
}

}  // namespace korvale
