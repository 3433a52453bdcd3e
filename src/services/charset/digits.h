// The digits of a whole number, the one routine behind every number the
// program writes as digits of its own (the cursor addresses, the size notice,
// the whole numbers and exponents of the number form, the error report's
// address). Fixed storage only: an ending, which writes numbers, needs no
// memory. Inline, with the base a constant: the number form writes the
// board's numbers through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvale {

// Room for the digits of any 32-bit number in any base from 10 up.
inline constexpr std::size_t longest_digits = 10;

// Writes the digits of `value` in `base` (10 or 16: upper-case letters past
// 9) to `text`, which has room for longest_digits; returns how many it
// wrote. A single digit, the commonest number on the board, is written at
// once.
template <unsigned base>
std::size_t write_digits(std::uint32_t value, char* text) {
  static_assert(base == 10 || base == 16);
  constexpr char digit_of[] = "0123456789ABCDEF";
  if (value < base) {
    text[0] = digit_of[value];
    return 1;
  }
  char backwards[longest_digits];
  std::size_t count = 0;
  do {
    backwards[count++] = digit_of[value % base];
    value /= base;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) text[i] = backwards[count - 1 - i];
  return count;
}

// The same, at least `width` digits: zeros in front of fewer. `text` has
// room for longest_digits or `width`, whichever is more.
template <unsigned base>
std::size_t write_digits(std::uint32_t value, std::size_t width, char* text) {
  const std::size_t count = write_digits<base>(value, text);
  if (count >= width) return count;
  std::memmove(text + (width - count), text, count);
  std::memset(text, '0', width - count);
  return width;
}

}  // namespace korvale
