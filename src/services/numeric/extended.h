// The 64-bit-significand real of the numeric rules, done in
// integers so that every result is the same on any host: no long double, no
// floating-point environment, no host rounding mode.
//
// A value is (-1)^negative * significand * 2^exponent. A non-zero value is
// normalised (bit 63 of the significand set); zero has significand 0. The
// exponent is an int, far wider than the 15 bits of the 80-bit format, so
// nothing here ever overflows or underflows: the callers' ranges (the
// numeric reading limits the scale to -346..314) keep every value far inside the 80-bit
// format's range as well, where its results and these agree.
#pragma once

#include <cstdint>

namespace korvale {

struct Extended {
  std::uint64_t significand = 0;
  int exponent = 0;
  bool negative = false;
};

// n exactly, normalised.
Extended extended_from_integer(std::uint64_t n);

// `value` exactly (a double's 53 bits fit in 64), subnormals included.
// `value` must be finite.
Extended extended_from_double(double value);

// The exact product of a and b (a 128-bit significand) rounded to 64 bits,
// to nearest, ties to even.
Extended multiply(const Extended& a, const Extended& b);

// Whether |x| >= (2 - 2^-53) * 2^1023: whether rounding x to a double would
// go past the largest finite double.
bool exceeds_double_range(const Extended& x);

// x rounded to a double, to nearest, ties to even, magnitudes below 2^-1022
// to a multiple of 2^-1074 (a subnormal or zero, which keeps x's sign).
// A magnitude past the double range gives an infinity; callers test
// exceeds_double_range first.
double to_double(const Extended& x);

// x rounded to a single in the same way (multiples of 2^-149 below 2^-126).
float to_single(const Extended& x);

// For the tests, which hold the range to the rounding: whether |x| >=
// (2 - 2^-24) * 2^127, the single's range as exceeds_double_range is the
// double's. The program never needs it.
bool exceeds_single_range(const Extended& x);

}  // namespace korvale
