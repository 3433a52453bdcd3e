/*
 * Peels off remainders, lowest digit first, then reverses them into the caller's buffer; 10 in
 * base 16 with width 4 comes out as 000A.
 */
#include "services/charset/digits.h"

#include <array>

namespace korvale {

std::size_t write_digits(std::uint64_t value, unsigned base, std::size_t width, char* text) {
  static constexpr char digit_of[] = "0123456789ABCDEF";
  std::array<char, longest_digits> backwards{};
  std::size_t count = 0;
  do {
    backwards[count++] = digit_of[value % base];
    value /= base;
  } while ((value != 0 || count < width) && count < backwards.size());
  for (std::size_t i = 0; i < count; ++i) text[i] = backwards[count - 1 - i];
  return count;
}

}  // namespace korvale
