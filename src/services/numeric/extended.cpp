#include "services/numeric/extended.h"

#include "services/numeric/bit_cast.h"

namespace korvale {

namespace {

// A binary interchange format: fraction bits, and the exponent range of its
// normal values (the bias is max_exponent).
struct Format {
  int fraction_bits;
  int min_exponent;
  int max_exponent;
};

constexpr Format double_format{52, -1022, 1023};
constexpr Format single_format{23, -126, 127};

// The full 128-bit product of two 64-bit numbers, from 32-bit halves (no
// compiler extension).
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply_wide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t half_mask = 0xFFFFFFFFu;
  const std::uint64_t a_low = a & half_mask;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & half_mask;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // Sum of the three terms of weight 2^32 (each below 2^32): no overflow.
  const std::uint64_t middle = (low_low >> 32) + (low_high & half_mask) + (high_low & half_mask);
  return Wide{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
              (middle << 32) | (low_low & half_mask)};
}

// Where x's leading bit stands: x lies in [2^lead, 2^(lead + 1)).
int lead_exponent(const Extended& x) {
  return x.exponent + 63;
}

bool exceeds_range(const Extended& x, const Format& format) {
  if (x.significand == 0) return false;
  const int lead = lead_exponent(x);
  // (2 - 2^-(p+1)) * 2^max with p fraction bits: the significand with its
  // top p + 2 bits set, all below them clear.
  const std::uint64_t threshold = ~std::uint64_t{0} << (62 - format.fraction_bits);
  return lead > format.max_exponent || (lead == format.max_exponent && x.significand >= threshold);
}

// The pattern of |x| in `format` (sign bit clear), rounded to nearest, ties
// to even. Below 2^min_exponent the kept bits shrink one by one, so that the
// result is a multiple of the smallest subnormal.
std::uint64_t round_magnitude(const Extended& x, const Format& format) {
  if (x.significand == 0) return 0;
  const int lead = lead_exponent(x);
  const int subnormal_shift = lead < format.min_exponent ? format.min_exponent - lead : 0;
  // Bits of the significand that do not fit (at least 11 for a double).
  const int drop = 63 - format.fraction_bits + subnormal_shift;
  if (drop > 64) return 0;  // below half the smallest subnormal
  std::uint64_t kept = 0;
  std::uint64_t rest = x.significand;
  std::uint64_t half = std::uint64_t{1} << 63;
  if (drop < 64) {
    kept = x.significand >> drop;
    rest = x.significand & ((std::uint64_t{1} << drop) - 1);
    half = std::uint64_t{1} << (drop - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;

  const std::uint64_t hidden_bit = std::uint64_t{1} << format.fraction_bits;
  // A subnormal's pattern is its multiple of the smallest subnormal; a carry
  // to hidden_bit gives exactly the pattern of the smallest normal.
  if (subnormal_shift > 0) return kept;
  int exponent = lead;
  if (kept == hidden_bit << 1) {
    kept = hidden_bit;
    ++exponent;
  }
  const std::uint64_t biased_infinity = 2 * static_cast<std::uint64_t>(format.max_exponent) + 1;
  if (exponent > format.max_exponent) return biased_infinity << format.fraction_bits;
  const auto biased = static_cast<std::uint64_t>(exponent + format.max_exponent);
  return (biased << format.fraction_bits) | (kept - hidden_bit);
}

}  // namespace

Extended extended_from_integer(std::uint64_t n) {
  if (n == 0) return Extended{};
  const int shift = std::countl_zero(n);
  return Extended{n << shift, -shift, false};
}

Extended extended_from_double(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t integer = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // a subnormal is fraction * 2^-1074
  if (biased != 0) {
    integer |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  Extended x = extended_from_integer(integer);
  if (x.significand != 0) x.exponent += exponent;
  x.negative = (bits >> 63) != 0;
  return x;
}

Extended multiply(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) return Extended{0, 0, negative};
  const Wide product = multiply_wide(a.significand, b.significand);
  // Both factors are normalised, so the product lies in [2^126, 2^128): its
  // top 64 bits start at bit 127 or at bit 126.
  std::uint64_t kept = product.high;
  std::uint64_t rest = product.low;
  int exponent = a.exponent + b.exponent + 64;
  if ((kept >> 63) == 0) {
    kept = (kept << 1) | (rest >> 63);
    rest <<= 1;
    exponent -= 1;
  }
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    ++kept;
    if (kept == 0) {  // carried out of 64 bits: the value is 2^64
      kept = half;
      exponent += 1;
    }
  }
  return Extended{kept, exponent, negative};
}

bool exceeds_double_range(const Extended& x) {
  return exceeds_range(x, double_format);
}

bool exceeds_single_range(const Extended& x) {
  return exceeds_range(x, single_format);
}

double to_double(const Extended& x) {
  const std::uint64_t sign = x.negative ? std::uint64_t{1} << 63 : 0;
  return std::bit_cast<double>(sign | round_magnitude(x, double_format));
}

float to_single(const Extended& x) {
  const std::uint32_t sign = x.negative ? std::uint32_t{1} << 31 : 0;
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(round_magnitude(x, single_format)));
}

}  // namespace korvale
