// The digits of a whole number, the one routine behind every number the
// program writes as digits of its own (the cursor addresses, the size notice,
// the whole numbers of the number form, the error report's address). Fixed
// storage only: an ending, which writes numbers, needs no memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvale {

// Room for the digits of any 64-bit number in any base from 10 up.
inline constexpr std::size_t longest_digits = 20;

// Writes `value` in `base` (2..16, upper-case letters past 9), at least
// `width` digits (leading zeros) and at most longest_digits, to `text`;
// returns how many it wrote.
std::size_t write_digits(std::uint64_t value, unsigned base, std::size_t width, char* text);

}  // namespace korvale
