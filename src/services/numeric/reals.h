// The real-arithmetic rules of the game: every game quantity is a
// single-precision real; a value becomes one by store_single, and a board or
// table index only through to_index.
#pragma once

#include <cstdint>

namespace korvale {

// The store rule: rounds to the nearest single-precision real, ties to even; tiny
// magnitudes become subnormal or zero. A magnitude of (2 - 2^-24) * 2^127 or
// more raises "Overflow".
float store_single(double value);

// The index rule: the nearest whole number, ties to even (2.5 gives 2, 3.5 gives 4,
// -0.5 gives 0). A result outside -32768..32767 raises "Overflow".
std::int16_t to_index(float value);

// Comparison needs no routine: it is the native comparison of two
// floats (<, <=, ==, !=, >=, >), which is exact and ordered, with -0 == +0.
// No NaN reaches one (number_value, store_single and to_index never make one).

}  // namespace korvale
