// The real-arithmetic rules of the game: every game quantity is a
// single-precision real; a value becomes one by store_single, and a board or
// table index through to_index (a whole number is its own index, which is
// how the move rules take a whole playing square).
#pragma once

#include <cstdint>

namespace korvale {

// The store rule: rounds to the nearest single-precision real, ties to even; tiny
// magnitudes become subnormal or zero. A magnitude of (2 - 2^-24) * 2^127 or
// more raises "Overflow".
float store_single(double value);

// Raises "Overflow" for a value whose index lies outside -32768..32767.
[[noreturn]] void index_overflow();

// The index rule: the nearest whole number, ties to even (2.5 gives 2, 3.5 gives 4,
// -0.5 gives 0). A result outside -32768..32767 raises "Overflow". Every board
// access by a real row or column goes through it, so it is inline; the
// overflow stays out of line.
inline std::int16_t to_index(float value) {
  // The values whose nearest whole number, ties to even, lies inside the
  // range are exactly -32768.5 <= value < 32767.5 (-32768.5 gives -32768,
  // 32767.5 gives 32768); a NaN fails both comparisons.
  if (!(value >= -32768.5f && value < 32767.5f)) [[unlikely]]
    index_overflow();
  // Toward zero; both the whole part and the fraction left are exact floats,
  // so neither the rounding mode nor flush-to-zero can change the result.
  const auto whole = static_cast<std::int32_t>(value);
  const float fraction = value - static_cast<float>(whole);  // in (-1, 1)
  // A whole number, the usual case, is its own index.
  if (fraction == 0.0f) return static_cast<std::int16_t>(whole);
  const bool odd = (whole & 1) != 0;
  std::int32_t rounded = whole;
  if (fraction > 0.5f || (fraction == 0.5f && odd)) ++rounded;
  if (fraction < -0.5f || (fraction == -0.5f && odd)) --rounded;
  return static_cast<std::int16_t>(rounded);
}

// Comparison needs no routine: it is the native comparison of two
// floats (<, <=, ==, !=, >=, >), which is exact and ordered, with -0 == +0.
// No NaN reaches one (number_value, store_single and to_index never make one).

}  // namespace korvale
